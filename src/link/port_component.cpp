/*
 * Puts a serial, a TCP and a Modbus TCP carrier behind one port and lets the device name pick
 * among them at each open. Settings and discards go to all three, so a carrier picked later
 * already has them. m_active moves only when a closed port is opened and stays put after a close,
 * so state queries still reach the carrier last used.
 */
#include "link/port_component.h"

#include "link/tcp_address.h"

namespace seriallink {

PortComponent::PortComponent(QObject *parent) : SerialComponent(parent) {
    relay(m_serial);
    relay(m_tcp);
    relay(m_modbusTcp);
}

// Only the carrier in use speaks for the port. A carrier that hands its bytes over through
// arrived() reaches the port's signal at once; one that emits its own is relayed.
void PortComponent::relay(SerialComponent &carrier) {
    const auto fromActive = [this, &carrier](void (SerialComponent::*signal)()) {
        return [this, &carrier, signal] {
            // Tested when the signal fires, not when it is connected, so one set of connections
            // serves through every change of carrier.
            if (m_active == &carrier)
                Q_EMIT(this->*signal)();
        };
    };
    const auto fromActiveBytes = [this, &carrier](const QByteArray &bytes) {
        if (m_active == &carrier)
            Q_EMIT bytesArrived(bytes);
    };
    carrier.setArrivalHandler(fromActiveBytes);
    connect(&carrier, &SerialComponent::bytesArrived, this, fromActiveBytes);
    connect(&carrier, &SerialComponent::deviceLost, this, fromActive(&SerialComponent::deviceLost));
    connect(&carrier, &SerialComponent::opened, this, fromActive(&SerialComponent::opened));
    connect(&carrier, &SerialComponent::openSettled, this,
            fromActive(&SerialComponent::openSettled));
}

// What every carrier was told, as the one in use took it.
template <typename Operation> bool PortComponent::forEach(Operation operation) {
    bool activeDone = false;
    for (SerialComponent *carrier : carriers()) {
        // Runs for each carrier even after one has refused; stopping early would leave the others
        // with older settings.
        const bool done = operation(*carrier);
        if (carrier == m_active)
            activeDone = done;
    }
    return activeDone;
}

bool PortComponent::setCommPort(std::int16_t port) {
    if (readsTrue(PortOpen()))
        return false;
    m_tcp.setCommPort(port);
    m_modbusTcp.setCommPort(port);
    // The serial carrier's answer counts because CommPort() and deviceName() read the number from
    // it.
    return m_serial.setCommPort(port);
}

bool PortComponent::setSettings(const SerialSettings &settings) {
    return forEach([&](SerialComponent &carrier) { return carrier.setSettings(settings); });
}

bool PortComponent::setPortOpen(bool open) {
    if (!open) {
        m_tcp.setPortOpen(false);
        m_modbusTcp.setPortOpen(false);
        return m_serial.setPortOpen(false);
    }
    if (readsTrue(PortOpen()))
        return false;
    const QString device = deviceName();
    if (isTcpAddress(device)) {
        m_tcp.setAddress(device);
        m_active = &m_tcp;
    } else if (isModbusTcpAddress(device)) {
        m_modbusTcp.setAddress(device);
        m_active = &m_modbusTcp;
    } else {
        m_active = &m_serial;
    }
    // m_active has to be switched before this call: the serial carrier emits opened() from inside
    // it, and relay() drops signals from a carrier not in use.
    return m_active->setPortOpen(true);
}

bool PortComponent::discardInput() {
    return forEach([](SerialComponent &carrier) { return carrier.discardInput(); });
}

bool PortComponent::discardOutput() {
    return forEach([](SerialComponent &carrier) { return carrier.discardOutput(); });
}

} // namespace seriallink
