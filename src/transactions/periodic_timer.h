#pragma once

#include <QObject>
#include <QTimer>
#include <memory>

class QSocketNotifier;

namespace transactions {

// The polling timer, Timer2: a period in milliseconds, on and off, ticks on the thread that
// owns it. QTimer wakes its thread through a poll() timeout in whole milliseconds, which
// scatters the ticks by about half a millisecond; on Linux the ticks come from a timerfd
// instead, to within some tens of microseconds, so polling keeps the period on the wire.
class PeriodicTimer final : public QObject {
    Q_OBJECT
public:
    explicit PeriodicTimer(QObject *parent = nullptr);
    ~PeriodicTimer() override;

    void setInterval(int milliseconds) { m_interval = milliseconds; }
    int interval() const { return m_interval; }
    // (Re)starts the period from now; a period of 0 or less gives no ticks.
    void start();
    void stop();
    bool isActive() const { return m_active; }

Q_SIGNALS:
    void timeout();

private:
    void onExpired();

    int m_interval = 0;
    bool m_active = false;
    int m_fd = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
    QTimer m_fallback; // where there is no timerfd
};

} // namespace transactions
