/*
 * Gives a steady timer an absolute first expiry and a period, and passes its expiries on as
 * timeout().
 */
#include "platform/periodic_timer.h"

namespace platform {

PeriodicTimer::PeriodicTimer(QObject *parent) : QObject(parent) {
    m_timer.setExpiryHandler([this] { Q_EMIT timeout(); });
}

void PeriodicTimer::start() {
    if (m_interval <= 0) {
        m_timer.stop();
        return;
    }
    const std::chrono::milliseconds period(m_interval);
    m_timer.startAt(Clock::now() + period, period);
}

} // namespace platform
