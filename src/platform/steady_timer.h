#pragma once

#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <utility>

class QSocketNotifier;

namespace platform {

using Clock = std::chrono::steady_clock;

// A timer on the steady clock: it expires at a moment and then, if given a period, every
// period after it. QTimer wakes its thread through a poll() timeout in whole milliseconds,
// which would stretch a 4.01 ms frame silence to 5 ms and scatter periodic ticks by about
// half a millisecond; on Linux this is a timerfd at an absolute time, which wakes within some
// tens of microseconds.
class SteadyTimer final : public QObject {
    Q_OBJECT
public:
    explicit SteadyTimer(QObject *parent = nullptr);
    ~SteadyTimer() override;

    // A moment already past expires on the next event-loop pass. A period of zero expires once.
    void startAt(Clock::time_point when, Clock::duration period = Clock::duration::zero());
    void stop();
    bool isActive() const { return m_active; }
    // The first expiry asked for by the last start.
    Clock::time_point due() const { return m_due; }
    // Called at each expiry in place of expired(), for an owner that passes the expiry on
    // under a signal of its own: one signal an expiry instead of two.
    void setExpiryHandler(std::function<void()> handler) { m_handler = std::move(handler); }

Q_SIGNALS:
    // Expiries that fell due while the thread was busy come as one, as with QTimer.
    void expired();

private:
    void onExpired();
    void startFallback(Clock::time_point when);

    bool m_active = false;
    Clock::time_point m_due{};
    Clock::duration m_period{};
    int m_fd = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
    QTimer m_fallback; // where there is no timerfd
    std::function<void()> m_handler;
};

} // namespace platform
