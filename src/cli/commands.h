#pragma once

#include <QStringList>

namespace cli {

// Exit statuses of rx4418k.
enum Status : int {
    kDone = 0,
    kNoGoodAnswer = 1, // the sensor did not answer, or the answer did not check
    kUsage = 2,        // also a refused value, or a saved port that cannot be used
    kPortNotOpen = 3,  // the port did not open, or its device went away
    kOutputFailed = 4, // a result could not be written (a full disk, a closed pipe)
};

// Runs `rx4418k [options] COMMAND …` (the arguments without the program name); prints the
// results on standard output and the reasons on standard error. Returns the exit status.
int runCommandLine(const QStringList &arguments);

} // namespace cli
