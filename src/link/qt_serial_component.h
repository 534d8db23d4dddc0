#pragma once

#include "link/serial_component.h"
#include "link/serial_settings.h"

#include <QSerialPort>

namespace seriallink {

// The serial component on QSerialPort. Port numbers map to devices through portDevice().
// The receive side is event-driven: each readyRead hands over everything read as bytesArrived;
// a device that goes away closes the port and raises deviceLost once.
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
    bool discardInput() override;
    bool discardOutput() override;
    bool setOutput(const QByteArray &bytes) override;
    QString failureDetail() const override { return m_failure; }
    // The adapter open last by its by-id name where it has one, so that a replug that gives
    // it another /dev/ttyUSB node still finds it; else the same device path.
    bool reopen() override;

    // The device the port is (or would be) opened on.
    QString deviceName() const;
    // Opens this device whatever the port number says (a path given on a command line);
    // empty goes back to the port number.
    void setDevice(const QString &device) { m_deviceOverride = device; }

private:
    void connectPort();
    bool applySettings();
    void onReadyRead();
    void onError(QSerialPort::SerialPortError error);
    void keepReading();
    bool flushedDriverInput();
    qsizetype writtenAtOnce(const QByteArray &bytes);
    bool queueOutput(const QByteArray &bytes);
    void noteOpenFailure(const QString &device);
    bool openDevice(const QString &device);

    QSerialPort m_port;
    std::int16_t m_commPort = 1;
    SerialSettings m_settings;
    // While the bytes just read are handled: the read took all the driver held.
    bool m_driverDrained = false;
    // Since the last read call: a read failed, or the buffer filled. Until then QSerialPort's
    // read notifier stays on by itself.
    bool m_readingMayHaveStopped = true;
    // What each read copies out of QSerialPort's buffer: one allocation reused read after
    // read while nobody holds the last bytes.
    QByteArray m_received;
    QString m_failure;
    QString m_openDevice;
    bool m_pseudoTerminal = false; // what the open device is, whatever name reached it
    QString m_deviceOverride;
    QString m_lastDevice; // what reopen() opens
};

} // namespace seriallink
