#pragma once

#include <QStringList>

namespace cli {

// Exit statuses of rx4418k.
enum Status : int {
    kDone = 0,
    kNoGoodAnswer = 1, // the sensor did not answer, or the answer did not check
    kUsage = 2,
    kPortNotOpen = 3,
};

// Runs `rx4418k [options] COMMAND …` (the arguments without the program name); prints the
// results on standard output and the reasons on standard error. Returns the exit status.
int runCommandLine(const QStringList &arguments);

} // namespace cli
