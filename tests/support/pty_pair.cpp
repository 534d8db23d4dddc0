/*
 * Opens a pseudo-terminal pair and plays the device on its master side without blocking. The slave
 * descriptor stays open here as well, for lineSettings() to query. Incoming bytes gather in
 * m_received until takeReceived() clears it. After a failed open or closeMaster(), m_master is -1:
 * write() returns false and received() gives only what it had gathered before.
 */
#include "pty_pair.h"

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace testsupport {

namespace {
void makeRaw(int fd) {
    termios attributes{};
    tcgetattr(fd, &attributes);
    cfmakeraw(&attributes);
    tcsetattr(fd, TCSANOW, &attributes);
}
} // namespace

PtyPair::PtyPair() {
    char name[256] = {};
    if (openpty(&m_master, &m_slave, name, nullptr, nullptr) != 0) {
        m_master = m_slave = -1;
        return;
    }
    // A fresh pair echoes in canonical mode until the other side goes raw.
    makeRaw(m_master);
    makeRaw(m_slave);
    // received() reads until nothing is left; on a blocking descriptor its last read() would hang.
    // F_GETFL keeps the flags already set.
    fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK);
    // A program the test starts must not hold the device side open: closing it here would not
    // then unplug the line.
    fcntl(m_master, F_SETFD, FD_CLOEXEC);
    fcntl(m_slave, F_SETFD, FD_CLOEXEC);
    m_slavePath = QString::fromLocal8Bit(name);
}

PtyPair::~PtyPair() {
    closeMaster();
    if (m_slave >= 0)
        ::close(m_slave);
}

bool PtyPair::write(const QByteArray &bytes) {
    // A short write counts as a failure, although part of the bytes has then gone out.
    return m_master >= 0 &&
           ::write(m_master, bytes.constData(), static_cast<size_t>(bytes.size())) == bytes.size();
}

QByteArray PtyPair::received() {
    char chunk[512];
    while (m_master >= 0) {
        const ssize_t n = ::read(m_master, chunk, sizeof chunk);
        if (n <= 0)
            break;
        m_received.append(chunk, n);
    }
    return m_received;
}

QByteArray PtyPair::takeReceived() {
    QByteArray all = received();
    m_received.clear();
    return all;
}

QString PtyPair::lineSettings() const {
    // The settings belong to the terminal, not to a descriptor, so this one shows what the tool
    // set through its own.
    termios t{};
    if (m_slave < 0 || tcgetattr(m_slave, &t) != 0)
        return {};
    const speed_t speed = cfgetospeed(&t);
    // A speed_t is a code that need not equal the rate, hence the table; a speed not listed gives
    // 0.
    const struct {
        speed_t code;
        int rate;
    } rates[] = {{B1200, 1200},   {B2400, 2400},   {B4800, 4800},   {B9600, 9600},
                 {B19200, 19200}, {B38400, 38400}, {B57600, 57600}, {B115200, 115200}};
    int rate = 0;
    for (const auto &r : rates)
        rate = r.code == speed ? r.rate : rate;
    // B9600 with CS7, PARENB without PARODD, and CSTOPB comes out as "9600 7E2". Sizes other than
    // 7 and 8 show as 0.
    const int bits = (t.c_cflag & CSIZE) == CS8 ? 8 : (t.c_cflag & CSIZE) == CS7 ? 7 : 0;
    const char parity = !(t.c_cflag & PARENB) ? 'N' : (t.c_cflag & PARODD) ? 'O' : 'E';
    const int stop = (t.c_cflag & CSTOPB) ? 2 : 1;
    return QStringLiteral("%1 %2%3%4").arg(rate).arg(bits).arg(QLatin1Char(parity)).arg(stop);
}

void PtyPair::closeMaster() {
    if (m_master >= 0)
        ::close(m_master);
    // Keeps the destructor from closing the same number again.
    m_master = -1;
}

} // namespace testsupport
