#include "link/port_component.h"

#include "link/tcp_address.h"

namespace seriallink {

PortComponent::PortComponent(QObject *parent) : SerialComponent(parent) {
    relay(m_serial);
    relay(m_tcp);
}

// Only the carrier in use speaks for the port.
void PortComponent::relay(SerialComponent &carrier) {
    const auto fromActive = [this, &carrier](void (SerialComponent::*signal)()) {
        return [this, &carrier, signal] {
            if (m_active == &carrier)
                Q_EMIT(this->*signal)();
        };
    };
    connect(&carrier, &SerialComponent::OnComm, this, fromActive(&SerialComponent::OnComm));
    connect(&carrier, &SerialComponent::InputArrived, this,
            fromActive(&SerialComponent::InputArrived));
    connect(&carrier, &SerialComponent::openSettled, this,
            fromActive(&SerialComponent::openSettled));
}

bool PortComponent::setCommPort(std::int16_t port) {
    if (readsTrue(PortOpen()))
        return false;
    m_tcp.setCommPort(port);
    return m_serial.setCommPort(port);
}

bool PortComponent::setSettings(const SerialSettings &settings) {
    const bool serial = m_serial.setSettings(settings);
    const bool tcp = m_tcp.setSettings(settings);
    return m_active == &m_serial ? serial : tcp;
}

bool PortComponent::setPortOpen(bool open) {
    if (!open) {
        m_tcp.setPortOpen(false);
        return m_serial.setPortOpen(false);
    }
    if (readsTrue(PortOpen()))
        return false;
    const QString device = deviceName();
    if (isTcpAddress(device)) {
        m_tcp.setAddress(device);
        m_active = &m_tcp;
    } else {
        m_active = &m_serial;
    }
    return m_active->setPortOpen(true);
}

bool PortComponent::setInBufferCount(int count) {
    const bool serial = m_serial.setInBufferCount(count);
    const bool tcp = m_tcp.setInBufferCount(count);
    return m_active == &m_serial ? serial : tcp;
}

bool PortComponent::setOutBufferCount(int count) {
    const bool serial = m_serial.setOutBufferCount(count);
    const bool tcp = m_tcp.setOutBufferCount(count);
    return m_active == &m_serial ? serial : tcp;
}

bool PortComponent::setRThreshold(int threshold) {
    m_tcp.setRThreshold(threshold);
    return m_serial.setRThreshold(threshold);
}

} // namespace seriallink
