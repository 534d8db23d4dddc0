/*
 * Sees a program through to its end or to a time limit and collects its exit status and both
 * outputs, whether runProgram() starts it or the caller already has.
 */
#include "program_run.h"

#include <QEventLoop>
#include <QTimer>

namespace testsupport {

ProgramRun finishProgram(QProcess &process, int timeoutMs) {
    // A process that has already ended emits no further finished(), and the loop would run until
    // the time limit.
    if (process.state() != QProcess::NotRunning) {
        QEventLoop loop;
        QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
        return {-1, QString::fromUtf8(process.readAllStandardOutput()),
                QStringLiteral("did not finish: ") +
                    QString::fromUtf8(process.readAllStandardError())};
    }
    // After a crash exitCode() has no meaning, hence -1.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

ProgramRun runProgram(const QString &program, const QStringList &arguments, int timeoutMs) {
    QProcess process;
    process.start(program, arguments);
    return finishProgram(process, timeoutMs);
}

} // namespace testsupport
