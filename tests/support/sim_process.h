#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace testsupport {

// rx4418k-sim running on its own pseudo-terminal; stopped when this goes away.
class SimProcess {
public:
    // With logToFile its --log lines go to a file instead of into this process's memory, for a
    // run long enough to measure this process's memory by.
    explicit SimProcess(const QStringList &arguments, bool logToFile = false);
    ~SimProcess();
    SimProcess(const SimProcess &) = delete;
    SimProcess &operator=(const SimProcess &) = delete;

    // The device a client opens; empty when the sensor did not start.
    QString path() const { return m_path; }
    // Its process, for a signal of the test's own (SIGSTOP holds it while clients come and go).
    qint64 processId() const { return m_process.processId(); }
    // Sends SIGTERM; true when it then ends by itself, with status 0, within two seconds.
    bool terminate();
    // What it wrote on standard error so far (its --log lines).
    QString log();
    // Its resident memory now, in kB (VmRSS); -1 when it cannot be read.
    long long residentKb() const;
    // The summary it gives on SIGUSR1, its "summary:" lines; empty when none came.
    QString summary();

private:
    QProcess m_process;
    QString m_path;
    QString m_log;
    QTemporaryDir m_logFolder;
    QString m_logFile;
};

} // namespace testsupport
