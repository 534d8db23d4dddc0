#pragma once

#include <QStringList>
#include <optional>

namespace app {

// True when the command line holds anything but the toolkit's own options (-platform,
// -style, …): one of ours (--help, --version, --list-ports) or an error (an unknown option, an
// argument), answered on the terminal with no window and no display. --language with a
// language there is, and --demo, go with the window.
bool answersOnTheTerminal(int argc, char *argv[]);

// True when the window has somewhere to go: DISPLAY or WAYLAND_DISPLAY is set, or a platform
// is named (QT_QPA_PLATFORM, -platform) or a display (-display).
bool displayGiven(int argc, char *argv[]);
// Says on standard error that there is no display and that rx4418k is the command line; the
// exit status.
int refuseWithoutDisplay();

// The arguments (the program first) less the toolkit's own options and their values.
QStringList withoutToolkitOptions(const QStringList &arguments);

// The tool's options. An exit status when the command line is answered here (help, version,
// the port table, or a one-line error with status 2); empty when the window is to start, and
// then demo (when given) says whether it starts on a virtual sensor (--demo).
std::optional<int> handleCommandLine(const QStringList &arguments, bool *demo = nullptr);

} // namespace app
