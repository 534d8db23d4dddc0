#pragma once

#include "link/serial_component.h"

#include <QSet>
#include <QStringList>

namespace testsupport {

// A scriptable serial component. Every operation is logged in order ("discardInput",
// "PortOpen?", "Output=01 03 00 00 00 01 84 0A", "Settings=9600,N,8,1"); an operation named in
// failing() fails; deliver() and loseDevice() play the device's side.
class FakeSerialComponent final : public seriallink::SerialComponent {
    Q_OBJECT
public:
    bool setCommPort(std::int16_t port) override;
    std::optional<std::int16_t> CommPort() const override;
    bool setSettings(const seriallink::SerialSettings &settings) override;
    bool setPortOpen(bool open) override;
    std::optional<bool> PortOpen() const override;
    bool discardInput() override;
    bool discardOutput() override;
    bool setOutput(const QByteArray &bytes) override;
    QString failureDetail() const override { return failure; }
    std::chrono::microseconds characterTime() const override { return character; }
    // The real character size of the settings in use, once a test gives the line timing.
    std::chrono::nanoseconds wireCharacterTime() const override {
        return character > std::chrono::microseconds::zero()
                   ? seriallink::wireCharacterTime(m_serialSettings)
                   : std::chrono::nanoseconds::zero();
    }
    bool hasWireTiming() const override { return wireTiming; }
    bool mayHaveNoWire() const override { return noWire; }
    seriallink::Framing framing() const override { return carrier; }

    // Bytes arriving from the device, handed over as they come.
    void deliver(const QByteArray &bytes);
    // The device goes away (the port is left as it is: forceOpen(false) closes it).
    void loseDevice();

    // Direct control for the test, not logged.
    void forceOpen(bool open) { m_open = open; }
    void clearLog() { m_log.clear(); }
    void clearSent() { m_sent.clear(); }

    QStringList &failing() { return m_failing; }
    // Ports that another program holds: opening them fails.
    QSet<int> heldPorts;
    // What characterTime() reports: none unless a test gives the line a rate's timing.
    std::chrono::microseconds character{0};
    bool wireTiming = false; // what hasWireTiming() reports
    bool noWire = false;     // what mayHaveNoWire() reports: a pseudo-terminal's
    // What framing() reports: a Modbus TCP connection's ADUs, or the serial line's frames.
    seriallink::Framing carrier = seriallink::Framing::Rtu;
    // What failureDetail() reports.
    QString failure;
    // Ports that exist; empty means every port exists.
    QSet<int> existingPorts;

    const QStringList &log() const { return m_log; }
    const QList<QByteArray> &sent() const { return m_sent; }
    // The settings in use, as "rate,parity,data bits,stop bits".
    QString settings() const { return m_settings; }
    bool isOpen() const { return m_open; }

private:
    bool record(const QString &operation, const QString &value = {}) const;

    mutable QStringList m_log;
    QStringList m_failing;
    QList<QByteArray> m_sent;
    QString m_settings = QStringLiteral("9600,N,8,1");
    seriallink::SerialSettings m_serialSettings;
    std::int16_t m_port = 1;
    bool m_open = false;
};

// True when the expected operations appear in the log in this order, whatever else comes
// between them.
bool happensInOrder(const QStringList &log, const QStringList &expected);

} // namespace testsupport
