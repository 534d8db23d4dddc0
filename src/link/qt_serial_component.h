#pragma once

#include "link/serial_component.h"
#include "link/serial_settings.h"

#include <QSerialPort>

namespace seriallink {

// The serial component on QSerialPort. Port numbers map to devices through portDevice().
// The receive side is event-driven: readyRead is compared against the receive threshold and
// raises OnComm with comEvReceive; a device that goes away closes the port and raises
// comEventDeviceLost once.
class QtSerialComponent final : public SerialComponent {
    Q_OBJECT
public:
    // Bound so that a device streaming without end cannot grow memory; far above the longest
    // reply the protocol expects.
    static constexpr qint64 kReadBufferBytes = 4096;

    explicit QtSerialComponent(QObject *parent = nullptr);
    ~QtSerialComponent() override;

    bool setCommPort(std::int16_t port) override;
    std::optional<std::int16_t> CommPort() const override;
    bool setSettings(const SerialSettings &settings) override;
    std::chrono::microseconds characterTime() const override;
    std::chrono::nanoseconds wireCharacterTime() const override;
    bool hasWireTiming() const override;
    bool mayHaveNoWire() const override;
    bool setPortOpen(bool open) override;
    std::optional<bool> PortOpen() const override;
    bool setInBufferCount(int count) override;
    bool setOutBufferCount(int count) override;
    bool setRThreshold(int threshold) override;
    bool setOutput(const QByteArray &bytes) override;
    std::optional<QByteArray> Input() override;
    int CommEvent() const override;
    std::optional<QByteArray> PeekInput() override;
    QString failureDetail() const override { return m_failure; }
    // The adapter open last by its by-id name where it has one, so that a replug that gives
    // it another /dev/ttyUSB node still finds it; else the same device path.
    bool reopen() override;

    // The device the port is (or would be) opened on.
    QString deviceName() const;
    // Opens this device whatever the port number says (a path given on a command line);
    // empty goes back to the port number.
    void setDevice(const QString &device) { m_deviceOverride = device; }
    // Bytes received and not yet taken.
    qint64 bytesBuffered() const { return m_port.isOpen() ? m_port.bytesAvailable() : 0; }

private:
    void connectPort();
    bool applySettings();
    void raise(int kind);
    void onReadyRead();
    void onError(QSerialPort::SerialPortError error);
    void keepReading();
    void noteOpenFailure(const QString &device);
    bool openDevice(const QString &device);

    QSerialPort m_port;
    std::int16_t m_commPort = 1;
    SerialSettings m_settings;
    int m_rThreshold = 0;
    // While the bytes just read are handled: the read took all the driver held.
    bool m_driverDrained = false;
    int m_event = comEvNone;
    QString m_failure;
    QString m_openDevice;
    bool m_pseudoTerminal = false; // what the open device is, whatever name reached it
    QString m_deviceOverride;
    QString m_lastDevice; // what reopen() opens
};

} // namespace seriallink
