#pragma once

#include "link/serial_component.h"
#include "link/serial_settings.h"
#include "link/tcp_address.h"

#include <QTimer>
#include <memory>

class QTcpSocket;

namespace seriallink {

// The line carried by a TCP connection to a serial gateway ("RTU over TCP": the same bytes as
// on the wire, nothing added). Opening starts the connection and returns at once; the port
// reads open while it is made, what is handed over meanwhile goes out once it is up, and
// openSettled() tells when it is up or why it failed. A connection that breaks afterwards is
// a device that went away (deviceLost). The rate is the gateway's business, but
// characterTime() still follows it, so the silences kept on the line behind the gateway stay
// right.
class TcpComponent : public SerialComponent {
    Q_OBJECT
public:
    // Bound so that a gateway streaming without end cannot grow memory.
    static constexpr qint64 kReadBufferBytes = 4096;
    // How long a connection may take before the open counts as failed.
    static constexpr std::chrono::milliseconds kConnectTime{5000};

    explicit TcpComponent(QObject *parent = nullptr);
    ~TcpComponent() override;

    // The gateway: tcp://HOST:PORT here, the address form of the carrier.
    void setAddress(const QString &address) { m_address = address; }
    QString address() const { return m_address; }
    // How long the next connections may take (kConnectTime unless set).
    void setConnectTime(std::chrono::milliseconds time) { m_connectTime = time; }

    bool setCommPort(std::int16_t port) override;
    std::optional<std::int16_t> CommPort() const override { return m_commPort; }
    bool setSettings(const SerialSettings &settings) override;
    bool setPortOpen(bool open) override;
    std::optional<bool> PortOpen() const override { return m_state != State::Closed; }
    bool discardInput() override;
    bool discardOutput() override;
    bool setOutput(const QByteArray &bytes) override;
    QString failureDetail() const override { return m_failure; }
    std::chrono::microseconds characterTime() const override;
    bool opening() const override { return m_state == State::Connecting; }
    bool setsLineRate() const override { return false; }

protected:
    // Where the address says to connect; empty when it is not one of this carrier's.
    virtual std::optional<TcpAddress> target() const;

private:
    enum class State { Closed, Connecting, Open };

    void onConnected();
    void onError();
    void onReadyRead();
    void onConnectTimeOver();
    void failOpen(const QString &failure);

    std::unique_ptr<QTcpSocket> m_socket;
    QTimer m_connectTimer;
    std::chrono::milliseconds m_connectTime = kConnectTime;
    State m_state = State::Closed;
    QString m_address;
    std::int16_t m_commPort = 1;
    SerialSettings m_settings;
    QString m_failure;
    QByteArray m_waiting; // handed over while the connection was being made
};

} // namespace seriallink

namespace seriallink {

// The line behind a converting gateway, mbtcp://HOST[:PORT][/UNIT]: the same connection, its
// failures and its reconnect as RTU over TCP, but what goes over it is Modbus TCP, whose ADUs
// the engine frames by their own length. The gateway keeps the line's timing itself: this side
// keeps no silences, and a reply is waited for by the reply time alone. Nothing that came is
// thrown away unseen, since a stream cut by lengths loses its place with any byte dropped.
class ModbusTcpComponent final : public TcpComponent {
    Q_OBJECT
public:
    using TcpComponent::TcpComponent;

    Framing framing() const override { return Framing::ModbusTcp; }
    std::optional<std::uint8_t> unitId() const override;
    std::chrono::microseconds characterTime() const override { return {}; }
    bool discardInput() override { return true; }

protected:
    std::optional<TcpAddress> target() const override;
};

} // namespace seriallink
