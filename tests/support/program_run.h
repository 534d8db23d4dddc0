#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

namespace testsupport {

// How a program run by a test ended: its exit status (-1 when it crashed or did not finish)
// and what it wrote.
struct ProgramRun {
    int status = -1;
    QString out, err;
};

// Waits for a started program in the event loop, so that a sensor or a gateway played in this
// process goes on answering meanwhile; one that has not finished within timeoutMs is killed and
// its err begins "did not finish".
ProgramRun finishProgram(QProcess &process, int timeoutMs);

ProgramRun runProgram(const QString &program, const QStringList &arguments, int timeoutMs);

} // namespace testsupport
