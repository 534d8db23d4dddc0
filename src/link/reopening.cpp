/*
 * Losing the device starts a repeating timer, and each tick may try to open it again. Success
 * reaches back() by two paths: straight from retry() when the open finishes at once, or through
 * openSettled() when a connection had to be made first. m_lost keeps ordinary opens, which can
 * settle too, from being reported as a return.
 */
#include "link/reopening.h"

#include <utility>

namespace seriallink {

Reopening::Reopening(SerialComponent &comm, std::function<bool()> wanted, QObject *parent)
    : QObject(parent), m_comm(comm), m_wanted(std::move(wanted)) {
    m_retry.setInterval(kRetryTime);
    connect(&m_retry, &QTimer::timeout, this, &Reopening::retry);
    connect(&m_comm, &SerialComponent::deviceLost, this, &Reopening::onDeviceLost);
    connect(&m_comm, &SerialComponent::openSettled, this, &Reopening::onOpenSettled);
}

void Reopening::onDeviceLost() {
    // A state that cannot be read counts as open here, so no retrying starts.
    if (readsTrue(m_comm.PortOpen()))
        return;
    m_lost = true;
    m_retry.start();
}

void Reopening::retry() {
    // The timer runs on while the line is unwanted, so attempts resume once wanted() turns true.
    if (m_comm.opening() || !m_wanted())
        return;
    if (readsTrue(m_comm.PortOpen())) {
        // Opened by someone else (another port chosen): nothing is lost any more.
        m_lost = false;
        m_retry.stop();
        return;
    }
    // A connection still being made ends in openSettled().
    if (m_comm.reopen() && !m_comm.opening())
        back();
}

void Reopening::onOpenSettled() {
    if (m_lost && readsTrue(m_comm.PortOpen()))
        back();
}

void Reopening::back() {
    m_lost = false;
    m_retry.stop();
    Q_EMIT reopened();
}

} // namespace seriallink
