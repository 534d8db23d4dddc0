#pragma once

#include <QCoreApplication>
#include <QString>

namespace testsupport {

// A device that is not there, named for the test and this process alone: a serial library
// takes a lock file for the name it opens (LCK..NAME in the system's lock folder) before it
// finds the device missing, and suites running at once would meet each other's lock and see
// a busy device instead.
inline QString missingDevice(const char *test) {
    return QStringLiteral("/dev/rx4418k-no-such-device-%1-%2")
        .arg(QLatin1String(test))
        .arg(QCoreApplication::applicationPid());
}

} // namespace testsupport
