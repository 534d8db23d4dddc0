/*
 * Gives periodic ticks through one timeout signal. On Linux they come from a monotonic timerfd
 * watched by a socket notifier; elsewhere, or when no descriptor could be made, from a precise
 * QTimer.
 */
#include "transactions/periodic_timer.h"

#include <QSocketNotifier>

#ifdef Q_OS_LINUX
#include <sys/timerfd.h>
#include <unistd.h>
#endif

namespace transactions {

PeriodicTimer::PeriodicTimer(QObject *parent) : QObject(parent) {
    m_fallback.setTimerType(Qt::PreciseTimer);
    connect(&m_fallback, &QTimer::timeout, this, &PeriodicTimer::timeout);
#ifdef Q_OS_LINUX
    m_fd = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (m_fd >= 0) {
        m_notifier = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Read);
        // Watched only while it runs: an idle timer costs the event loop nothing.
        m_notifier->setEnabled(false);
        connect(m_notifier.get(), &QSocketNotifier::activated, this, &PeriodicTimer::onExpired);
    }
#endif
}

PeriodicTimer::~PeriodicTimer() {
    // The notifier goes before the descriptor is closed, so that it does not watch a closed one.
    m_notifier.reset();
#ifdef Q_OS_LINUX
    if (m_fd >= 0)
        ::close(m_fd);
#endif
}

void PeriodicTimer::start() {
    m_active = m_interval > 0;
#ifdef Q_OS_LINUX
    if (m_fd >= 0) {
        // 1500 ms become 1 s and 500'000'000 ns. An interval of 0 gives an all-zero schedule,
        // which disarms the timer.
        const long long ns = m_active ? m_interval * 1'000'000LL : 0;
        const timespec period{static_cast<time_t>(ns / 1'000'000'000),
                              static_cast<long>(ns % 1'000'000'000)};
        // The period is also the first expiry, so the first tick comes one whole period after
        // start.
        const itimerspec schedule{period, period};
        ::timerfd_settime(m_fd, 0, &schedule, nullptr);
        m_notifier->setEnabled(m_active);
        return;
    }
#endif
    if (m_active)
        m_fallback.start(m_interval);
    else
        m_fallback.stop();
}

void PeriodicTimer::stop() {
    m_active = false;
    m_fallback.stop();
#ifdef Q_OS_LINUX
    if (m_fd >= 0) {
        const itimerspec off{};
        ::timerfd_settime(m_fd, 0, &off, nullptr);
        m_notifier->setEnabled(false);
    }
#endif
}

// Ticks that fell due while the thread was busy come as one, as with QTimer.
void PeriodicTimer::onExpired() {
#ifdef Q_OS_LINUX
    std::uint64_t expirations = 0;
    // Reading takes the count and clears it; left unread, the descriptor would stay readable and
    // wake the loop again at once.
    if (::read(m_fd, &expirations, sizeof expirations) != sizeof expirations || !m_active)
        return;
    Q_EMIT timeout();
#endif
}

} // namespace transactions
