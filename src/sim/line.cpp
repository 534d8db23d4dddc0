#include "sim/line.h"

#include <QSerialPort>
#include <QSocketNotifier>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>
#endif

namespace sim {

Line::~Line() = default;

namespace {

#ifdef Q_OS_UNIX
// The master side of a pty. The slave stays open here too: then the master never hangs up
// when a client closes and reopens the port, and a reconnect just works.
class PtyLine final : public Line {
public:
    PtyLine(int master, int slave, QString path)
        : m_master(master), m_slave(slave), m_path(std::move(path)),
          m_notifier(master, QSocketNotifier::Read) {
        connect(&m_notifier, &QSocketNotifier::activated, this, &PtyLine::onReadable);
    }
    ~PtyLine() override {
        ::close(m_master);
        ::close(m_slave);
    }
    bool write(const QByteArray &bytes) override {
        return ::write(m_master, bytes.constData(), size_t(bytes.size())) == bytes.size();
    }
    QString clientPath() const override { return m_path; }

private:
    void onReadable() {
        char chunk[512];
        const ssize_t n = ::read(m_master, chunk, sizeof chunk);
        if (n > 0)
            Q_EMIT received(QByteArray(chunk, n));
    }

    int m_master;
    int m_slave;
    QString m_path;
    QSocketNotifier m_notifier;
};

void makeRaw(int fd) {
    termios attributes{};
    tcgetattr(fd, &attributes);
    cfmakeraw(&attributes);
    tcsetattr(fd, TCSANOW, &attributes);
}
#endif

class DeviceLine final : public Line {
public:
    bool open(const QString &device, int baud, QString *error) {
        m_port.setPortName(device);
        if (!m_port.open(QIODevice::ReadWrite) || !m_port.setBaudRate(baud) ||
            !m_port.setDataBits(QSerialPort::Data8) || !m_port.setParity(QSerialPort::NoParity) ||
            !m_port.setStopBits(QSerialPort::OneStop) ||
            !m_port.setFlowControl(QSerialPort::NoFlowControl)) {
            *error = device + QStringLiteral(": ") + m_port.errorString();
            return false;
        }
        connect(&m_port, &QSerialPort::readyRead, this,
                [this] { Q_EMIT received(m_port.readAll()); });
        return true;
    }
    bool write(const QByteArray &bytes) override {
        const bool queued = m_port.write(bytes) == bytes.size();
        m_port.flush();
        return queued;
    }
    QString clientPath() const override { return m_port.portName(); }

private:
    QSerialPort m_port;
};

} // namespace

std::unique_ptr<Line> openPtyLine(QString *error) {
#ifdef Q_OS_UNIX
    int master = -1, slave = -1;
    char name[256] = {};
    if (openpty(&master, &slave, name, nullptr, nullptr) != 0) {
        *error = QStringLiteral("openpty: ") + QString::fromLocal8Bit(std::strerror(errno));
        return nullptr;
    }
    // A fresh pair starts with echo and canonical mode on, which would echo requests back.
    makeRaw(master);
    makeRaw(slave);
    return std::make_unique<PtyLine>(master, slave, QString::fromLocal8Bit(name));
#else
    *error = QStringLiteral("no pseudo-terminals here: use --device");
    return nullptr;
#endif
}

std::unique_ptr<Line> openDeviceLine(const QString &device, int baud, QString *error) {
    auto line = std::make_unique<DeviceLine>();
    if (!line->open(device, baud, error))
        return nullptr;
    return line;
}

} // namespace sim
