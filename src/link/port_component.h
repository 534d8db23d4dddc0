#pragma once

#include "link/qt_serial_component.h"
#include "link/tcp_component.h"

#include <array>

namespace seriallink {

// The line behind a port number or a path given on a command line: a serial port, or a
// connection to a gateway where the device is a tcp://HOST:PORT or mbtcp://HOST[:PORT][/UNIT]
// address. Each open looks at
// the device anew and goes through the carrier it names; everything set while closed holds
// for either.
class PortComponent final : public SerialComponent {
    Q_OBJECT
public:
    explicit PortComponent(QObject *parent = nullptr);

    // Opens this device whatever the port number says; empty goes back to the port number.
    void setDevice(const QString &device) { m_serial.setDevice(device); }
    // The device the port is (or would be) opened on.
    QString deviceName() const { return m_serial.deviceName(); }
    // The carriers, for what only one of them has.
    QtSerialComponent &serial() { return m_serial; }
    TcpComponent &tcp() { return m_tcp; }
    ModbusTcpComponent &modbusTcp() { return m_modbusTcp; }

    bool setCommPort(std::int16_t port) override;
    std::optional<std::int16_t> CommPort() const override { return m_serial.CommPort(); }
    bool setSettings(const SerialSettings &settings) override;
    bool setPortOpen(bool open) override;
    std::optional<bool> PortOpen() const override { return m_active->PortOpen(); }
    bool discardInput() override;
    bool discardOutput() override;
    bool setOutput(const QByteArray &bytes) override { return m_active->setOutput(bytes); }
    Framing framing() const override { return m_active->framing(); }
    std::optional<std::uint8_t> unitId() const override { return m_active->unitId(); }
    QString failureDetail() const override { return m_active->failureDetail(); }
    std::chrono::microseconds characterTime() const override { return m_active->characterTime(); }
    std::chrono::nanoseconds wireCharacterTime() const override {
        return m_active->wireCharacterTime();
    }
    bool hasWireTiming() const override { return m_active->hasWireTiming(); }
    bool mayHaveNoWire() const override { return m_active->mayHaveNoWire(); }
    bool setsLineRate() const override { return m_active->setsLineRate(); }
    bool opening() const override { return m_active->opening(); }
    bool reopen() override { return m_active->reopen(); }

private:
    void relay(SerialComponent &carrier);
    std::array<SerialComponent *, 3> carriers() { return {&m_serial, &m_tcp, &m_modbusTcp}; }
    template <typename Operation> bool forEach(Operation operation);

    QtSerialComponent m_serial;
    TcpComponent m_tcp;
    ModbusTcpComponent m_modbusTcp;
    SerialComponent *m_active = &m_serial;
};

} // namespace seriallink
