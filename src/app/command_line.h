#pragma once

#include <QStringList>
#include <optional>

namespace app {

// True when the command line holds anything but the toolkit's own options (-platform,
// -style, …): one of ours (--help, --version, --list-ports) or an error (an unknown option, an
// argument), answered on the terminal with no window and no display. --language with a
// language there is, and --demo, go with the window.
bool answersOnTheTerminal(int argc, char *argv[]);

// The arguments (the program first) less the toolkit's own options and their values.
QStringList withoutToolkitOptions(const QStringList &arguments);

// The tool's options. An exit status when the command line is answered here (help, version,
// the port table, or a one-line error with status 2); empty when the window is to start, and
// then demo (when given) says whether it starts on a virtual sensor (--demo).
std::optional<int> handleCommandLine(const QStringList &arguments, bool *demo = nullptr);

} // namespace app
