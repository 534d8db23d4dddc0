#include "link/qt_serial_component.h"

#include "link/port_names.h"

#ifdef Q_OS_LINUX
#include <linux/serial.h>
#include <sys/ioctl.h>
#endif
#include "link/open_failure.h"

#include <QFile>
#include <QFileInfo>
#include <QScopedValueRollback>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <grp.h>
#include <poll.h>
#ifdef Q_OS_LINUX
#include <sys/sysmacros.h>
#endif
#include <pwd.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#endif

namespace seriallink {

namespace {

constexpr std::int16_t kHighestPort = 255;

// USB serial adapters hold received bytes for up to 16 ms by default before passing them on;
// low-latency mode takes that to about 1 ms. Drivers that do not know the request (a pty)
// refuse it, which changes nothing.
void requestLowLatency([[maybe_unused]] qintptr handle) {
#ifdef Q_OS_LINUX
    serial_struct serial{};
    const int fd = static_cast<int>(handle);
    if (::ioctl(fd, TIOCGSERIAL, &serial) == 0 && !(serial.flags & ASYNC_LOW_LATENCY)) {
        serial.flags |= ASYNC_LOW_LATENCY;
        ::ioctl(fd, TIOCSSERIAL, &serial);
    }
#endif
}

// Whether the device behind an open port has gone away. QSerialPort also reports an error
// when a read finds nothing (EAGAIN), which happens when a request flushes the input just as
// a late byte of the previous reply was announced; that line is still there.
bool deviceGone([[maybe_unused]] qintptr handle) {
#ifdef Q_OS_UNIX
    pollfd line{static_cast<int>(handle), POLLIN, 0};
    return ::poll(&line, 1, 0) < 0 || (line.revents & (POLLHUP | POLLERR | POLLNVAL));
#else
    return true;
#endif
}

// Whether the open device is a pseudo-terminal, told by the device itself rather than by the
// name that reached it: a symlink (socat's link=/tmp/ttyV0), /dev/pts/N and /dev/ptmx alike.
bool isPseudoTerminal([[maybe_unused]] qintptr handle, [[maybe_unused]] const QString &device) {
#ifdef Q_OS_LINUX
    // Linux numbers its pty slaves 136 to 143 and the multiplexer /dev/ptmx 5:2; 2 and 3 are
    // the old BSD-style pty pairs.
    struct stat node {};
    if (::fstat(static_cast<int>(handle), &node) == 0 && S_ISCHR(node.st_mode)) {
        const unsigned kind = major(node.st_rdev);
        return (kind >= 136 && kind <= 143) || kind == 2 || kind == 3 ||
               (kind == 5 && minor(node.st_rdev) == 2);
    }
#endif
#ifdef Q_OS_UNIX
    const QString real = QFileInfo(device).canonicalFilePath();
    return real.startsWith(QStringLiteral("/dev/pts/")) || real == QStringLiteral("/dev/ptmx");
#else
    return false;
#endif
}

// Who may open a device node, for the fix of a refused permission.
[[maybe_unused]] std::optional<DeviceAccess> deviceAccess([[maybe_unused]] const QString &device) {
#ifdef Q_OS_UNIX
    struct stat node {};
    if (::stat(QFile::encodeName(device).constData(), &node) != 0)
        return std::nullopt;
    DeviceAccess access{node.st_uid, node.st_gid, node.st_mode & 07777u, {}, {}};
    if (const passwd *owner = ::getpwuid(node.st_uid))
        access.ownerName = QString::fromLocal8Bit(owner->pw_name);
    if (const group *owners = ::getgrgid(node.st_gid))
        access.groupName = QString::fromLocal8Bit(owners->gr_name);
    return access;
#else
    return std::nullopt;
#endif
}

} // namespace

QtSerialComponent::QtSerialComponent(QObject *parent) : SerialComponent(parent) {
    m_port.setReadBufferSize(kReadBufferBytes);
    connectPort();
}

QtSerialComponent::~QtSerialComponent() = default;

void QtSerialComponent::connectPort() {
    connect(&m_port, &QSerialPort::readyRead, this, &QtSerialComponent::onReadyRead);
    connect(&m_port, &QSerialPort::errorOccurred, this, &QtSerialComponent::onError);
}

bool QtSerialComponent::setCommPort(std::int16_t port) {
    if (m_port.isOpen() || port < 1 || port > kHighestPort)
        return false;
    m_commPort = port;
    return true;
}

std::optional<std::int16_t> QtSerialComponent::CommPort() const {
    return m_commPort;
}

bool QtSerialComponent::setSettings(const SerialSettings &settings) {
    if (settings.baudRate <= 0)
        return false;
    m_settings = settings;
    return !m_port.isOpen() || applySettings();
}

std::chrono::microseconds QtSerialComponent::characterTime() const {
    return silenceCharacterTime(m_settings);
}

std::chrono::nanoseconds QtSerialComponent::wireCharacterTime() const {
    return seriallink::wireCharacterTime(m_settings);
}

bool QtSerialComponent::hasWireTiming() const {
    return m_port.isOpen() && !m_pseudoTerminal;
}

bool QtSerialComponent::mayHaveNoWire() const {
    return m_port.isOpen() && !hasWireTiming();
}

bool QtSerialComponent::applySettings() {
    // Modem-line and some termios calls are refused by pseudo-terminals; only the rate and
    // frame format matter here, and each is checked.
    return m_port.setBaudRate(m_settings.baudRate) && m_port.setParity(m_settings.parity) &&
           m_port.setDataBits(m_settings.dataBits) && m_port.setStopBits(m_settings.stopBits) &&
           m_port.setFlowControl(QSerialPort::NoFlowControl);
}

bool QtSerialComponent::setPortOpen(bool open) {
    if (!open) {
        m_port.close();
        return true;
    }
    if (m_port.isOpen())
        return false;
    const QString device = deviceName();
    if (device.isEmpty()) {
        m_failure = openFailureText(OpenFailure::NoDevice, {}, {});
        return false;
    }
    m_lastDevice.clear();
    if (!openDevice(device))
        return false;
    const QString byId = byIdPath(device);
    m_lastDevice = byId.isEmpty() ? device : byId;
    return true;
}

bool QtSerialComponent::reopen() {
    if (m_lastDevice.isEmpty())
        return setPortOpen(true);
    return !m_port.isOpen() && openDevice(m_lastDevice);
}

bool QtSerialComponent::openDevice(const QString &device) {
    m_port.setPortName(device);
    if (!m_port.open(QIODevice::ReadWrite)) {
        noteOpenFailure(device);
        return false;
    }
    if (!applySettings()) {
        noteOpenFailure(device);
        m_port.close();
        return false;
    }
    m_failure.clear();
    m_openDevice = device;
    m_pseudoTerminal = isPseudoTerminal(m_port.handle(), device);
    requestLowLatency(m_port.handle());
    Q_EMIT opened();
    return true;
}

// QSerialPort reports a busy device as a permission error; only a refused access() is one.
void QtSerialComponent::noteOpenFailure(const QString &device) {
    OpenFailure failure = OpenFailure::Other;
    std::optional<DeviceAccess> node;
    switch (m_port.error()) {
    case QSerialPort::DeviceNotFoundError:
        failure = OpenFailure::NotFound;
        break;
    case QSerialPort::PermissionError:
        failure = OpenFailure::Busy;
#ifdef Q_OS_UNIX
        if (::access(QFile::encodeName(device).constData(), R_OK | W_OK) != 0 && errno == EACCES) {
            failure = OpenFailure::PermissionDenied;
            node = deviceAccess(device);
        }
#endif
        break;
    case QSerialPort::UnsupportedOperationError:
        failure = OpenFailure::NotSerial;
        break;
    default:
        break;
    }
    m_failure = openFailureText(failure, device, m_port.errorString(), node);
}

std::optional<bool> QtSerialComponent::PortOpen() const {
    return m_port.isOpen();
}

bool QtSerialComponent::discardInput() {
    if (m_port.isOpen()) {
        // Bytes handed over are handled: the read that brought them found the driver empty,
        // and bytes after it are for the next read to find.
        if (m_driverDrained && m_port.bytesAvailable() == 0)
            return true;
        // clear() drops what QSerialPort holds as well as what the driver holds; readAll()
        // here would cost a 16 KiB buffer on every request. With nothing held here, the
        // driver's flush alone is the same, and QSerialPort keeps its buffer for the next
        // read instead of freeing it to allocate another; a flush that fails goes through
        // clear(), which reports it.
        if (m_port.bytesAvailable() != 0 || !flushedDriverInput())
            m_port.clear(QSerialPort::Input);
        // QSerialPort turns its read notifier off only after a read that failed or with its
        // buffer full: only then does it need the read call that turns it on again.
        if (m_readingMayHaveStopped)
            keepReading();
    }
    return true;
}

bool QtSerialComponent::flushedDriverInput() {
#ifdef Q_OS_UNIX
    return ::tcflush(static_cast<int>(m_port.handle()), TCIFLUSH) == 0;
#else
    return false;
#endif
}

bool QtSerialComponent::discardOutput() {
    if (m_port.isOpen())
        m_port.clear(QSerialPort::Output);
    return true;
}

bool QtSerialComponent::setOutput(const QByteArray &bytes) {
    if (!m_port.isOpen())
        return false;
    const qsizetype handedOver = writtenAtOnce(bytes);
    if (handedOver == bytes.size())
        return true;
    return queueOutput(handedOver == 0 ? bytes : bytes.sliced(handedOver));
}

// With nothing queued before it, a frame goes to the driver in one write of its own: through
// QSerialPort it would be queued, the write notifier turned on, flushed and the notifier turned
// off again, a twentieth of a poll's instructions for the same bytes at the same moment. What
// the driver does not take, and a write that fails, go the queued way, which reports a failure.
qsizetype QtSerialComponent::writtenAtOnce([[maybe_unused]] const QByteArray &bytes) {
#ifdef Q_OS_UNIX
    if (m_port.bytesToWrite() != 0)
        return 0;
    const ssize_t written =
        ::write(static_cast<int>(m_port.handle()), bytes.constData(), std::size_t(bytes.size()));
    return written > 0 ? qsizetype(written) : 0;
#else
    return 0;
#endif
}

bool QtSerialComponent::queueOutput(const QByteArray &bytes) {
    if (m_port.write(bytes) != bytes.size())
        return false;
    // Push the bytes to the driver now instead of on the next event-loop pass; this never
    // waits for the line.
    m_port.flush();
    // With everything out, a second flush finds nothing left and turns the write notifier off:
    // left on, it would wake the event loop once more only to find that out.
    if (m_port.isOpen() && m_port.bytesToWrite() == 0)
        m_port.flush();
    return m_port.isOpen();
}

QString QtSerialComponent::deviceName() const {
    return m_deviceOverride.isEmpty() ? portDevice(m_commPort) : m_deviceOverride;
}

// Everything read goes on at once: how much of it makes a frame is for the reader to say.
void QtSerialComponent::onReadyRead() {
    // QSerialPort has just read what the driver held, up to the room left in its buffer: with
    // room to spare, that was all of it.
    const QScopedValueRollback drained(m_driverDrained, m_port.bytesAvailable() < kReadBufferBytes);
    m_readingMayHaveStopped = m_readingMayHaveStopped || !m_driverDrained;
    // Everything buffered is known in size; readAll() would allocate 16 KiB to find out. Read
    // as a QByteArray, the bytes would take QSerialPort's own buffer with them, and the next
    // read would allocate another; copied out, the buffer stays for the next read, and so does
    // this one once the listeners have let go of it.
    m_received.resize(m_port.bytesAvailable());
    const qint64 got = m_port.read(m_received.data(), m_received.size());
    if (got <= 0)
        return;
    m_received.resize(got);
    // Shared for the listeners: a read while one of them is still at work (a nested event
    // loop) fills a buffer of its own.
    const QByteArray bytes = m_received;
    arrived(bytes);
}

// A read that found nothing leaves QSerialPort's read notifier off until the next read call;
// a peek past what is buffered makes that call without taking anything.
void QtSerialComponent::keepReading() {
    m_readingMayHaveStopped = false;
    // Clearing an error that is not there still raises errorOccurred.
    if (m_port.error() != QSerialPort::NoError)
        m_port.clearError();
    const qint64 buffered = m_port.bytesAvailable();
    if (buffered == 0) { // after every receive reset: no buffer to allocate per request
        char probe = 0;
        m_port.peek(&probe, 1);
        return;
    }
    QByteArray scratch(buffered + 1, Qt::Uninitialized);
    m_port.peek(scratch.data(), scratch.size());
}

void QtSerialComponent::onError(QSerialPort::SerialPortError error) {
    if (error != QSerialPort::NoError)
        m_readingMayHaveStopped = true;
    switch (error) {
    case QSerialPort::ReadError:
    case QSerialPort::ResourceError:
        if (m_port.isOpen() && !deviceGone(m_port.handle())) {
            keepReading();
            break;
        }
        [[fallthrough]];
    case QSerialPort::WriteError:
        // A vanished device keeps reporting errors for as long as the port stays open;
        // closing it here turns that storm into one event and lets the next request see a
        // closed port.
        if (m_port.isOpen()) {
            m_failure = openFailureText(OpenFailure::Gone, m_openDevice, {});
            m_port.close();
            Q_EMIT deviceLost();
        }
        break;
    default:
        // Unsupported modem-line calls on a pty, time-outs and open failures are reported
        // through the operation that caused them, not as events.
        break;
    }
}

} // namespace seriallink
