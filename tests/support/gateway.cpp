/*
 * Puts a ser2net child process in front of a serial device and finds out when it can be used. The
 * constructor does the work in sequence: pick a port, write the YAML, launch, then probe the port
 * until a connection succeeds. Each way out of it sets either m_address or m_why, so a caller
 * tests address() for emptiness and then reads why(). The destructor ends the process while the
 * folder with its configuration still exists.
 */
#include "gateway.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

namespace testsupport {

// Port 0 lets the system choose. The probe stops listening on return, so the number is free but
// not reserved: bind it soon. 0 means that listening failed.
quint16 freeLoopbackPort() {
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

QString Ser2Net::program() {
    return QStandardPaths::findExecutable(
        QStringLiteral("ser2net"),
        {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin"), QStringLiteral("/sbin")});
}

Ser2Net::Ser2Net(const QString &device, int baud) {
    const quint16 port = freeLoopbackPort();
    const QString config = m_folder.filePath(QStringLiteral("ser2net.yaml"));
    QFile file(config);
    const QByteArray yaml = QStringLiteral("connection: &sensor\n"
                                           "  accepter: tcp,127.0.0.1,%1\n"
                                           "  connector: serialdev,%2,%3n81,local\n"
                                           "  options:\n"
                                           "    kickolduser: true\n"
                                           "    mdns: false\n")
                                .arg(port)
                                .arg(device)
                                .arg(baud)
                                .toUtf8();
    if (program().isEmpty() || !port || !file.open(QIODevice::WriteOnly) ||
        file.write(yaml) != yaml.size()) {
        m_why = QStringLiteral("ser2net not installed, no free port or no config written");
        return;
    }
    // Flushes the buffered YAML to disk before ser2net is started to read it.
    file.close();
    // -n: in the foreground; -u: no UUCP lock files in /var/lock; its own PID file.
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.start(program(),
                    {QStringLiteral("-n"), QStringLiteral("-u"), QStringLiteral("-c"), config,
                     QStringLiteral("-P"), m_folder.filePath(QStringLiteral("ser2net.pid"))});
    if (!m_process.waitForStarted()) {
        m_why = m_process.errorString();
        return;
    }
    // Ready once it accepts a connection.
    for (QDeadlineTimer deadline(5000); !deadline.hasExpired();) {
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, port);
        if (probe.waitForConnected(200)) {
            probe.abort();
            m_address = QStringLiteral("tcp://127.0.0.1:%1").arg(port);
            return;
        }
        // A process that has ended will not listen any more, so the rest of the five seconds is
        // not spent on it.
        if (m_process.state() == QProcess::NotRunning)
            break;
        QThread::msleep(20);
    }
    // The channels are merged, so this includes what ser2net wrote on standard error.
    m_why = QStringLiteral("ser2net did not accept connections: ") +
            QString::fromLocal8Bit(m_process.readAll());
}

Ser2Net::~Ser2Net() {
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate(); // SIGTERM to its PID
    if (!m_process.waitForFinished(2000))
        m_process.kill();
}

} // namespace testsupport
