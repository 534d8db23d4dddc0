#include "platform/steady_timer.h"

#include <QEvent>
#include <QSocketNotifier>

#ifdef Q_OS_LINUX
#include <sys/timerfd.h>
#include <unistd.h>
#endif

namespace platform {

namespace {

#ifdef Q_OS_LINUX
timespec timespecOf(std::chrono::nanoseconds ns) {
    return {static_cast<time_t>(ns.count() / 1'000'000'000),
            static_cast<long>(ns.count() % 1'000'000'000)};
}
#endif

#ifdef Q_OS_LINUX
// The timerfd's readiness goes straight to its timer: a plain notifier would first emit its
// activated signal in both of its forms, a hop that costs a periodic tick some two or three
// hundred instructions and does nothing.
class ExpiryNotifier final : public QSocketNotifier {
public:
    ExpiryNotifier(int fd, std::function<void()> expired)
        : QSocketNotifier(fd, QSocketNotifier::Read), m_expired(std::move(expired)) {}

protected:
    bool event(QEvent *event) override {
        if (event->type() != QEvent::SockAct)
            return QSocketNotifier::event(event);
        m_expired();
        return true;
    }

private:
    std::function<void()> m_expired;
};
#endif

} // namespace

SteadyTimer::SteadyTimer(QObject *parent) : QObject(parent) {
    m_fallback.setSingleShot(true);
    m_fallback.setTimerType(Qt::PreciseTimer);
    connect(&m_fallback, &QTimer::timeout, this, &SteadyTimer::onExpired);
#ifdef Q_OS_LINUX
    // steady_clock is CLOCK_MONOTONIC on Linux, so its time points serve as absolute times.
    m_fd = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (m_fd >= 0) {
        m_notifier = std::make_unique<ExpiryNotifier>(m_fd, [this] { onExpired(); });
        // Watched only while it runs: an idle timer costs the event loop nothing.
        m_notifier->setEnabled(false);
    }
#endif
}

SteadyTimer::~SteadyTimer() {
    m_notifier.reset();
#ifdef Q_OS_LINUX
    if (m_fd >= 0)
        ::close(m_fd);
#endif
}

void SteadyTimer::startAt(Clock::time_point when, Clock::duration period) {
    m_active = true;
    m_due = when;
    m_period = std::max(period, Clock::duration::zero());
#ifdef Q_OS_LINUX
    if (m_fd >= 0) {
        using namespace std::chrono;
        // A zero time would disarm the timer; one nanosecond is as good as now.
        const nanoseconds at =
            std::max(nanoseconds(1), duration_cast<nanoseconds>(when.time_since_epoch()));
        const itimerspec schedule{timespecOf(duration_cast<nanoseconds>(m_period)), timespecOf(at)};
        ::timerfd_settime(m_fd, TFD_TIMER_ABSTIME, &schedule, nullptr);
        m_notifier->setEnabled(true);
        return;
    }
#endif
    startFallback(when);
}

void SteadyTimer::startFallback(Clock::time_point when) {
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(when - Clock::now());
    m_fallback.start(std::max(wait, std::chrono::milliseconds(0)));
}

void SteadyTimer::stop() {
    m_active = false;
    m_fallback.stop();
#ifdef Q_OS_LINUX
    if (m_fd >= 0) {
        const itimerspec off{};
        ::timerfd_settime(m_fd, TFD_TIMER_ABSTIME, &off, nullptr);
        m_notifier->setEnabled(false);
    }
#endif
}

void SteadyTimer::onExpired() {
#ifdef Q_OS_LINUX
    if (m_fd >= 0) {
        std::uint64_t expirations = 0;
        if (::read(m_fd, &expirations, sizeof expirations) != sizeof expirations)
            return;
    }
#endif
    if (!m_active)
        return;
    if (m_period == Clock::duration::zero())
        m_active = false;
    else if (m_fd < 0)
        startFallback(Clock::now() + m_period);
    if (m_handler)
        m_handler();
    else
        Q_EMIT expired();
}

} // namespace platform
