#pragma once

#include <QObject>
#include <QTimer>
#include <chrono>
#include <memory>

class QSocketNotifier;

namespace sim {

using Clock = std::chrono::steady_clock;

// A one-shot timer for a moment on the steady clock. QTimer rounds to whole milliseconds,
// which would stretch a 4.01 ms frame silence to 5 ms and more; on Linux this is a timerfd
// at an absolute time, which wakes within some tens of microseconds.
class Deadline final : public QObject {
    Q_OBJECT
public:
    explicit Deadline(QObject *parent = nullptr);
    ~Deadline() override;

    // A moment already past expires on the next event-loop pass.
    void startAt(Clock::time_point when);
    void stop();
    bool isActive() const { return m_active; }
    Clock::time_point due() const { return m_due; }

Q_SIGNALS:
    void expired();

private:
    void onExpired();

    bool m_active = false;
    Clock::time_point m_due{};
    int m_fd = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
    QTimer m_fallback; // where there is no timerfd
};

} // namespace sim
