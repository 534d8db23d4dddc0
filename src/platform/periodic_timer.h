#pragma once

#include "platform/steady_timer.h"

#include <QObject>

namespace platform {

// A period in milliseconds, on and off, ticking on the thread that owns it: QTimer's face on
// the steady timer, so that a polling period keeps its length on the wire.
class PeriodicTimer final : public QObject {
    Q_OBJECT
public:
    explicit PeriodicTimer(QObject *parent = nullptr);

    void setInterval(int milliseconds) { m_interval = milliseconds; }
    int interval() const { return m_interval; }
    // (Re)starts the period from now; a period of 0 or less gives no ticks.
    void start();
    void stop() { m_timer.stop(); }
    bool isActive() const { return m_timer.isActive(); }

Q_SIGNALS:
    void timeout();

private:
    int m_interval = 0;
    SteadyTimer m_timer;
};

} // namespace platform
