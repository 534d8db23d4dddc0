/*
 * Runs the sensor program as a child process and takes the first line of its standard output as
 * the device name. After start(), output, errors, exit and a deadline timer all race to settle the
 * attempt, and m_settled lets just one of them raise ready() or failed(). Everything after start()
 * runs from signals, so the event loop has to be running. A failure does not end the child; stop()
 * or the destructor does.
 */
#include "app/demo_sensor.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#ifdef Q_OS_LINUX
#include <csignal>
#include <sys/prctl.h>
#endif

namespace app {

namespace {
constexpr int kStartMs = 10000;
// The sensor's first line is its device; nothing longer is a device name.
constexpr qsizetype kLongestFirstLine = 4096;
constexpr qsizetype kErrorsKept = 2048;
const QString kProgramName = QStringLiteral("rx4418k-sim");

// Trimming first drops the final newline, so "a\nb\n" gives "b" rather than an empty string.
QString lastLine(const QByteArray &text) {
    const QList<QByteArray> lines = text.trimmed().split('\n');
    return QString::fromLocal8Bit(lines.isEmpty() ? QByteArray() : lines.last()).trimmed();
}
} // namespace

DemoSensor::DemoSensor(QObject *parent) : QObject(parent) {
    m_startDeadline.setSingleShot(true);
    connect(&m_startDeadline, &QTimer::timeout, this, [this] {
        fail(QCoreApplication::translate("app", "%1 在 %2 秒内没有给出设备")
                 .arg(kProgramName)
                 .arg(kStartMs / 1000));
    });
    connect(&m_process, &QProcess::readyReadStandardOutput, this, &DemoSensor::takeOutput);
    connect(&m_process, &QProcess::readyReadStandardError, this, &DemoSensor::takeErrors);
    // Only a failed start is handled here, because QProcess then emits no finished(); a crash does
    // emit it and is reported below.
    connect(&m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            fail(m_process.program() + QStringLiteral(": ") + m_process.errorString());
    });
    connect(&m_process, &QProcess::finished, this, [this] {
        // Collects what is still unread, so the reason given is the program's last line.
        takeErrors();
        const QString said = lastLine(m_errors);
        fail(said.isEmpty() ? QCoreApplication::translate("app", "%1 已退出").arg(kProgramName)
                            : said);
    });
#ifdef Q_OS_LINUX
    // A window that ends without running its destructors (killed, crashed) takes the sensor
    // with it all the same.
    m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
#endif
}

DemoSensor::~DemoSensor() {
    // Must happen while every member exists: the finished handler uses m_errors, which is
    // destroyed before m_process.
    stop();
}

QString DemoSensor::findProgram(const QString &programFolder) {
    const QFileInfo beside(QDir(programFolder).filePath(kProgramName));
    if (beside.isFile() && beside.isExecutable())
        return beside.absoluteFilePath();
    return QStandardPaths::findExecutable(kProgramName);
}

void DemoSensor::start(const QString &program, std::int16_t rate) {
    // Reset before the process starts, or a failure to start would be dropped by fail().
    m_settled = false;
    m_device.clear();
    m_output.clear();
    m_errors.clear();
    m_startDeadline.start(kStartMs);
    m_process.start(program,
                    {QStringLiteral("--line"), QStringLiteral("--baud"), QString::number(rate)});
}

void DemoSensor::stop() {
    m_startDeadline.stop();
    if (m_process.state() == QProcess::NotRunning)
        return;
    // Said once: the sensor's end is not a failure when it was asked for.
    m_settled = true;
    m_process.terminate();
    // Blocks the caller for up to three seconds: two after the polite request, one after the kill.
    if (!m_process.waitForFinished(2000)) {
        m_process.kill();
        m_process.waitForFinished(1000);
    }
}

void DemoSensor::takeOutput() {
    if (m_settled) {
        m_process.readAllStandardOutput(); // it says nothing more; nothing piles up
        return;
    }
    // Output arrives in arbitrary chunks, so it is gathered until a newline completes the line.
    m_output += m_process.readAllStandardOutput();
    const qsizetype end = m_output.indexOf('\n');
    if (end < 0) {
        if (m_output.size() > kLongestFirstLine)
            fail(QCoreApplication::translate("app", "%1 没有给出设备").arg(kProgramName));
        return;
    }
    m_device = QString::fromLocal8Bit(m_output.left(end)).trimmed();
    m_output.clear();
    if (m_device.isEmpty()) {
        fail(QCoreApplication::translate("app", "%1 没有给出设备").arg(kProgramName));
        return;
    }
    m_settled = true;
    m_startDeadline.stop();
    Q_EMIT ready(m_device);
}

void DemoSensor::takeErrors() {
    m_errors += m_process.readAllStandardError();
    // Keeps the newest bytes: 2000 held plus 100 new drops the oldest 52.
    if (m_errors.size() > kErrorsKept)
        m_errors = m_errors.right(kErrorsKept);
}

void DemoSensor::fail(const QString &reason) {
    if (m_settled)
        return;
    m_settled = true;
    m_startDeadline.stop();
    Q_EMIT failed(reason);
}

} // namespace app
