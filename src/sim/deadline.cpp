/*
 * A one-shot timer for an absolute moment on the steady clock, kept by a timerfd on Linux and by a
 * QTimer where there is none. Both end in onExpired(), and m_active decides whether an expiry
 * still counts.
 */
#include "sim/deadline.h"

#include <QSocketNotifier>

#ifdef Q_OS_LINUX
#include <sys/timerfd.h>
#include <unistd.h>
#endif

namespace sim {

Deadline::Deadline(QObject *parent) : QObject(parent) {
    m_fallback.setSingleShot(true);
    m_fallback.setTimerType(Qt::PreciseTimer);
    connect(&m_fallback, &QTimer::timeout, this, &Deadline::onExpired);
#ifdef Q_OS_LINUX
    // steady_clock is CLOCK_MONOTONIC on Linux, so its time points serve as absolute times.
    m_fd = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (m_fd >= 0) {
        m_notifier = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Read);
        connect(m_notifier.get(), &QSocketNotifier::activated, this, &Deadline::onExpired);
    }
#endif
}

Deadline::~Deadline() {
    m_notifier.reset();
#ifdef Q_OS_LINUX
    if (m_fd >= 0)
        ::close(m_fd);
#endif
}

void Deadline::startAt(Clock::time_point when) {
    m_active = true;
    m_due = when;
#ifdef Q_OS_LINUX
    if (m_fd >= 0) {
        using namespace std::chrono;
        // A zero time would disarm the timer; one nanosecond is as good as now.
        const auto ns =
            std::max<long long>(1, duration_cast<nanoseconds>(when.time_since_epoch()).count());
        itimerspec at{};
        at.it_value.tv_sec = static_cast<time_t>(ns / 1'000'000'000);
        at.it_value.tv_nsec = static_cast<long>(ns % 1'000'000'000);
        ::timerfd_settime(m_fd, TFD_TIMER_ABSTIME, &at, nullptr);
        return;
    }
#endif
    // Rounded up so as not to fire early: 1.2 ms waits 2 ms, and a past moment waits 0.
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(when - Clock::now());
    m_fallback.start(std::max(wait, std::chrono::milliseconds(0)));
}

void Deadline::stop() {
    m_active = false;
    m_fallback.stop();
#ifdef Q_OS_LINUX
    if (m_fd >= 0) {
        const itimerspec off{};
        ::timerfd_settime(m_fd, TFD_TIMER_ABSTIME, &off, nullptr);
    }
#endif
}

void Deadline::onExpired() {
#ifdef Q_OS_LINUX
    if (m_fd >= 0) {
        std::uint64_t expirations = 0;
        // Setting the timer again clears an unread expiry, so a notification left from the earlier
        // setting finds nothing to read and ends here.
        if (::read(m_fd, &expirations, sizeof expirations) != sizeof expirations)
            return;
    }
#endif
    if (!m_active)
        return;
    // Cleared before the signal, so that a slot may call startAt() again.
    m_active = false;
    Q_EMIT expired();
}

} // namespace sim
