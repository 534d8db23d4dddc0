/*
 * Sends the service's state changes as datagrams to the socket the environment names, and writes
 * its log lines. The constructor reads the environment once: an empty m_socket then makes send()
 * return at once, and a zero m_watchdog leaves the timer stopped. Ticks come from the Qt event
 * loop, so a blocked loop sends nothing either.
 */
#include "cli/service_notifier.h"

#include "cli/output.h"

#include <QCoreApplication>

#ifdef Q_OS_UNIX
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#endif

namespace cli {

ServiceNotifier::ServiceNotifier(QObject *parent) : QObject(parent) {
    m_socket = qgetenv("NOTIFY_SOCKET");
    // A watchdog meant for another process (WATCHDOG_PID) is not ours to feed.
    const QByteArray pid = qgetenv("WATCHDOG_PID");
    bool ok = false;
    const long long usec = qgetenv("WATCHDOG_USEC").toLongLong(&ok);
    if (!m_socket.isEmpty() && ok && usec > 0 &&
        (pid.isEmpty() || pid.toLongLong() == QCoreApplication::applicationPid()))
        m_watchdog = std::chrono::microseconds(usec);
    m_watchdogTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_watchdogTimer, &QTimer::timeout, this, &ServiceNotifier::watchdogTick);
    // Rounded up, so that a half below a millisecond does not become a zero interval: 1500 us
    // gives 750 us, then 1 ms.
    if (m_watchdog.count() > 0)
        m_watchdogTimer.start(std::chrono::ceil<std::chrono::milliseconds>(m_watchdog / 2));
}

void ServiceNotifier::ready() {
    send("READY=1");
}

void ServiceNotifier::reloading() {
    send("RELOADING=1");
}

void ServiceNotifier::stopping() {
    m_watchdogTimer.stop();
    send("STOPPING=1");
}

void ServiceNotifier::watchdogTick() {
    const bool sent = m_alive;
    if (sent)
        send("WATCHDOG=1");
    // Cleared at each tick, so that one alive() pays for one message at most.
    m_alive = false;
    Q_EMIT watchdogChecked(sent);
}

void ServiceNotifier::send([[maybe_unused]] const QByteArray &state) {
#ifdef Q_OS_UNIX
    if (m_socket.isEmpty())
        return;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // A path that fills sun_path is turned away too, which leaves room for its closing zero.
    if (std::size_t(m_socket.size()) >= sizeof address.sun_path)
        return;
    std::memcpy(address.sun_path, m_socket.constData(), std::size_t(m_socket.size()));
    if (address.sun_path[0] == '@') // an abstract socket
        address.sun_path[0] = '\0';
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return;
    // The exact length matters for an abstract name, where trailing zeros would count as part of
    // it.
    const socklen_t length = socklen_t(offsetof(sockaddr_un, sun_path) + m_socket.size());
    if (::sendto(fd, state.constData(), std::size_t(state.size()), MSG_NOSIGNAL,
                 reinterpret_cast<const sockaddr *>(&address), length) < 0)
        serviceLog(LogPriority::Warning,
                   QStringLiteral("systemd: %1 not sent: %2")
                       .arg(QString::fromLatin1(state), QString::fromLocal8Bit(strerror(errno))));
    ::close(fd);
#endif
}

void serviceLog(LogPriority priority, const QString &text) {
    // Trimmed first, so that a final line feed leaves no blank: "a\nb\n" as a Warning gives "<4>a
    // b".
    QString line = text.trimmed();
    line.replace(u'\n', u' ');
    print(stderr, QStringLiteral("<%1>%2\n").arg(int(priority)).arg(line));
}

} // namespace cli
