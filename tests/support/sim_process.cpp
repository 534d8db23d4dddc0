/*
 * Runs the simulator as a child process and deals with it through its output and signals. The
 * first line on standard output is the device path; standard error carries the log, to a file or
 * to a pipe, and log() hides which. summary() builds on log(): it sends SIGUSR1, waits for a new
 * header to show up and cuts out the block that begins there.
 */
#include "sim_process.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QRegularExpression>

#include <csignal>

namespace testsupport {

SimProcess::SimProcess(const QStringList &arguments, bool logToFile) {
    if (logToFile) {
        m_logFile = m_logFolder.filePath(QStringLiteral("sim.log"));
        m_process.setStandardErrorFile(m_logFile);
    }
    m_process.start(QStringLiteral(RX4418K_SIM_PATH), arguments);
    // If the simulator ends early or stays silent for five seconds, m_path remains empty.
    if (m_process.waitForStarted() && m_process.waitForReadyRead(5000))
        m_path = QString::fromLocal8Bit(m_process.readLine()).trimmed();
}

SimProcess::~SimProcess() {
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(2000))
        m_process.kill();
}

bool SimProcess::terminate() {
    m_process.terminate();
    // A process killed by the signal itself is a CrashExit, so only one that handles SIGTERM and
    // exits with 0 passes.
    return m_process.waitForFinished(2000) && m_process.exitStatus() == QProcess::NormalExit &&
           m_process.exitCode() == 0;
}

QString SimProcess::log() {
    if (!m_logFile.isEmpty()) {
        QFile file(m_logFile);
        return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QString();
    }
    m_process.waitForReadyRead(0); // takes in what the pipe holds, without waiting
    // A pipe gives its bytes up once, so they are added to m_log; either way the caller gets the
    // whole log.
    m_log += QString::fromLocal8Bit(m_process.readAllStandardError());
    return m_log;
}

// The summary is one write of a first line with the rate and a line for each sensor.
long long SimProcess::residentKb() const {
    QFile status(QStringLiteral("/proc/%1/status").arg(m_process.processId()));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // From "VmRSS:    5120 kB" the six characters of the label are cut, and the first word left
    // gives 5120.
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

QString SimProcess::summary() {
    static const QRegularExpression header(QStringLiteral("^summary: \\d+ baud"),
                                           QRegularExpression::MultilineOption);
    const auto headers = [this] { return int(log().count(header)); };
    // Counted before the signal, so that an earlier summary in the log is not taken for the new
    // one.
    const int before = headers();
    ::kill(pid_t(m_process.processId()), SIGUSR1);
    QDeadlineTimer deadline(2000);
    // Short waits, because each headers() reads the log afresh; with a log file nothing comes
    // through the error pipe to end a wait.
    while (headers() == before && !deadline.hasExpired())
        m_process.waitForReadyRead(50);
    const QString all = log();
    qsizetype from = -1;
    // The last match wins: the newest header.
    for (auto it = header.globalMatch(all); it.hasNext();)
        from = it.next().capturedStart();
    if (headers() == before || from < 0)
        return {};
    QStringList lines;
    for (const QString &line : all.mid(from).split(u'\n')) {
        // Log lines written after the summary end the block and are left out.
        if (!line.startsWith(u"summary: "))
            break;
        lines << line;
    }
    return lines.join(u'\n');
}

} // namespace testsupport
