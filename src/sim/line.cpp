#include "sim/line.h"

#include "sim/line_speed.h"

#include <QSerialPort>
#include <QSocketNotifier>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#endif
#ifdef Q_OS_LINUX
#include <sys/inotify.h>
#endif

namespace sim {

Line::~Line() = default;

namespace {

#ifdef Q_OS_UNIX
const std::pair<speed_t, int> kStandardRates[] = {
    {B1200, 1200},   {B2400, 2400},   {B4800, 4800},   {B9600, 9600},
    {B19200, 19200}, {B38400, 38400}, {B57600, 57600}, {B115200, 115200}};

// The client's side starts at the line's rate, as a port left at its settings would.
void startAtRate(int fd, int rate) {
    for (const auto &[code, standard] : kStandardRates) {
        if (standard != rate)
            continue;
        termios attributes{};
        tcgetattr(fd, &attributes);
        cfsetispeed(&attributes, code);
        cfsetospeed(&attributes, code);
        tcsetattr(fd, TCSANOW, &attributes);
    }
}

// The master side of a pty. The slave stays open here too: then the master never hangs up
// when a client closes and reopens the port, and a reconnect just works. The price is that
// replies a client never read would wait in the slave's queue for the next client; the
// slave's opens and closes are watched, and when the last client closes its leftovers go.
class PtyLine final : public Line {
public:
    PtyLine(int master, int slave, QString path, std::optional<int> rate)
        : m_master(master), m_slave(slave), m_path(std::move(path)), m_rate(rate),
          m_readable(master, QSocketNotifier::Read), m_writable(master, QSocketNotifier::Write) {
        ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
        m_writable.setEnabled(false);
        connect(&m_readable, &QSocketNotifier::activated, this, &PtyLine::onReadable);
        connect(&m_writable, &QSocketNotifier::activated, this, &PtyLine::flushQueue);
        watchClients();
    }
    ~PtyLine() override {
        m_clientWatch.reset();
#ifdef Q_OS_LINUX
        if (m_inotify >= 0)
            ::close(m_inotify);
#endif
        ::close(m_master);
        ::close(m_slave);
    }

    bool write(const QByteArray &bytes) override {
        if (unread() + m_queue.size() + bytes.size() > kUnreadBound)
            return false;
        m_queue += bytes;
        flushQueue();
        return true;
    }
    QString clientPath() const override {
        return m_path;
    }

private:
    // Bytes written to the client that it has not read yet.
    qsizetype unread() const {
        int count = 0;
        return ::ioctl(m_slave, FIONREAD, &count) == 0 ? count : 0;
    }

    void flushQueue() {
        while (!m_queue.isEmpty()) {
            const ssize_t n = ::write(m_master, m_queue.constData(), size_t(m_queue.size()));
            if (n <= 0)
                break;
            m_queue.remove(0, n);
        }
        m_writable.setEnabled(!m_queue.isEmpty());
    }

    void onReadable() {
        char chunk[512];
        const ssize_t n = ::read(m_master, chunk, sizeof chunk);
        settleClients(n > 0 ? QByteArray(chunk, n) : QByteArray());
    }

    void onClientEvent() {
        settleClients({});
    }

    // A client's opens and closes come on another descriptor than its bytes, and the event
    // loop may hand either over first. Every open and close made before bytes were written is
    // queued by the time they are read from the master, so the bytes are read first and the
    // opens and closes taken in after: the request of a client that opened right after the last
    // one closed is then its own, and neither it nor its reply is dropped as the leftovers of
    // the one before. `bytes` were read before this look.
    void settleClients(QByteArray bytes) {
        if (takeClientEvents()) {
            bytes += readAllWaiting();
            takeClientEvents();
            forgetClient();
        }
        if (!bytes.isEmpty() && clientThere())
            deliver(bytes);
    }

    void deliver(const QByteArray &bytes) {
        const std::optional<int> clientRate = m_rate ? terminalRate(m_slave) : std::nullopt;
        if (clientRate && *clientRate != *m_rate)
            Q_EMIT noise(bytes.size(), *clientRate);
        else
            Q_EMIT received(bytes);
    }

    QByteArray readAllWaiting() {
        QByteArray bytes;
        char chunk[512];
        for (ssize_t n; (n = ::read(m_master, chunk, sizeof chunk)) > 0;)
            bytes.append(chunk, n);
        return bytes;
    }

    // Without a watch on the slave's opens, whoever writes is there.
    bool clientThere() const {
        return m_inotify < 0 || m_clients > 0;
    }

    void watchClients() {
#ifdef Q_OS_LINUX
        m_inotify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (m_inotify < 0)
            return;
        if (::inotify_add_watch(m_inotify, m_path.toLocal8Bit().constData(), IN_OPEN | IN_CLOSE) <
            0) {
            ::close(m_inotify);
            m_inotify = -1;
            return;
        }
        m_clientWatch = std::make_unique<QSocketNotifier>(m_inotify, QSocketNotifier::Read);
        connect(m_clientWatch.get(), &QSocketNotifier::activated, this, &PtyLine::onClientEvent);
#endif
    }

    // Counts the opens and closes queued so far; true when the last client left meanwhile.
    bool takeClientEvents() {
        bool lastLeft = false;
#ifdef Q_OS_LINUX
        if (m_inotify < 0)
            return false;
        alignas(inotify_event) char events[4096];
        const ssize_t n = ::read(m_inotify, events, sizeof events);
        for (ssize_t at = 0; at < n;) {
            const auto *event = reinterpret_cast<const inotify_event *>(events + at);
            if (event->mask & IN_OPEN)
                ++m_clients;
            if ((event->mask & IN_CLOSE) && m_clients > 0 && --m_clients == 0)
                lastLeft = true;
            at += ssize_t(sizeof(inotify_event) + event->len);
        }
#endif
        return lastLeft;
    }

    // A client that comes right after the last one left must still find a quiet line: drops
    // the replies the client left unread and the lock a client may have put on the line (a
    // serial library opens it exclusively): the slave stays open here, so the lock would
    // outlive the client and keep every unprivileged user after it out. The requests it left
    // unanswered go with the bytes settleClients() drops when nobody is there any more.
    void forgetClient() {
        ::ioctl(m_slave, TIOCNXCL);
        ::tcflush(m_slave, TCIFLUSH);
        m_queue.clear();
        m_writable.setEnabled(false);
        Q_EMIT clientGone();
    }

    int m_master;
    int m_slave;
    QString m_path;
    std::optional<int> m_rate;
    QSocketNotifier m_readable;
    QSocketNotifier m_writable;
    QByteArray m_queue;
    int m_inotify = -1;
    int m_clients = 0;
    std::unique_ptr<QSocketNotifier> m_clientWatch;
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
    // QSerialPort writes without blocking; a line that does not drain holds at most the bound.
    bool write(const QByteArray &bytes) override {
        if (m_port.bytesToWrite() + bytes.size() > kUnreadBound)
            return false;
        const bool queued = m_port.write(bytes) == bytes.size();
        m_port.flush();
        return queued;
    }
    QString clientPath() const override { return m_port.portName(); }

private:
    QSerialPort m_port;
};

} // namespace

std::unique_ptr<Line> openPtyLine(QString *error, [[maybe_unused]] std::optional<int> rate) {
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
    if (rate)
        startAtRate(slave, *rate);
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    ::fcntl(slave, F_SETFD, FD_CLOEXEC);
    return std::make_unique<PtyLine>(master, slave, QString::fromLocal8Bit(name), rate);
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
