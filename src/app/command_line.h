#pragma once

#include <QStringList>
#include <optional>

namespace app {

// True when the command line holds one of our options (--help, --version, --list-ports, or
// a bad one), answered on the terminal with no window and no display.
bool answersOnTheTerminal(int argc, char *argv[]);

// The tool's options. An exit status when the command line is answered here (help, version,
// the port table, or a one-line error with status 2); empty when the window is to start.
std::optional<int> handleCommandLine(const QStringList &arguments);

} // namespace app
