/*
 * Carries the line's bytes over one QTcpSocket, reused for every open and steered by a state of
 * Closed, Connecting or Open. setPortOpen(true) starts a connection and a one-shot timer;
 * onConnected(), onError() or onConnectTimeOver() then settles it, unless the port is closed
 * first. Output given while connecting gathers in m_waiting, and input goes straight on as
 * bytesArrived(). The Modbus TCP variant connects the same way but takes its target and unit id
 * from its own address form.
 */
#include "link/tcp_component.h"

#include "link/open_failure.h"
#include "link/tcp_address.h"

#include <QTcpSocket>
#include <utility>

namespace seriallink {

namespace {

constexpr std::int16_t kHighestPort = 255;

// Why a connection could not be made, in the words of open failures.
std::pair<OpenFailure, QString> connectFailure(const QTcpSocket &socket) {
    switch (socket.error()) {
    case QAbstractSocket::ConnectionRefusedError:
        return {OpenFailure::ConnectionRefused, QStringLiteral("connection refused")};
    case QAbstractSocket::HostNotFoundError:
        return {OpenFailure::HostNotFound, QStringLiteral("host not found")};
    case QAbstractSocket::NetworkError:
        return {OpenFailure::NoRoute, QStringLiteral("no route: ") + socket.errorString()};
    default:
        return {OpenFailure::Other, socket.errorString()};
    }
}

} // namespace

TcpComponent::TcpComponent(QObject *parent)
    : SerialComponent(parent), m_socket(std::make_unique<QTcpSocket>()) {
    m_socket->setReadBufferSize(kReadBufferBytes);
    connect(m_socket.get(), &QTcpSocket::connected, this, &TcpComponent::onConnected);
    connect(m_socket.get(), &QTcpSocket::errorOccurred, this, &TcpComponent::onError);
    connect(m_socket.get(), &QTcpSocket::readyRead, this, &TcpComponent::onReadyRead);
    m_connectTimer.setSingleShot(true);
    connect(&m_connectTimer, &QTimer::timeout, this, &TcpComponent::onConnectTimeOver);
}

TcpComponent::~TcpComponent() {
    // No signal of the socket may reach this half-destroyed component.
    m_socket->disconnect(this);
    m_socket->abort();
}

bool TcpComponent::setCommPort(std::int16_t port) {
    // The number is only stored and read back; where to connect comes from m_address.
    if (m_state != State::Closed || port < 1 || port > kHighestPort)
        return false;
    m_commPort = port;
    return true;
}

bool TcpComponent::setSettings(const SerialSettings &settings) {
    if (settings.baudRate <= 0)
        return false;
    m_settings = settings;
    return true;
}

std::chrono::microseconds TcpComponent::characterTime() const {
    return silenceCharacterTime(m_settings);
}

bool TcpComponent::setPortOpen(bool open) {
    if (!open) {
        // The state changes before the abort, so that onError() or onReadyRead(), if entered from
        // it, return without acting.
        m_state = State::Closed;
        m_connectTimer.stop();
        // Bytes meant for this connection must not go out on the next one.
        m_waiting.clear();
        m_socket->abort();
        return true;
    }
    // A second open is refused while one is open or under way, and leaves m_failure as it was.
    if (m_state != State::Closed)
        return false;
    const auto gateway = target();
    if (!gateway) {
        m_failure = openFailureText(OpenFailure::NotAnAddress, m_address, {});
        return false;
    }
    // Set before connectToHost(), so that an error raised during that call already counts as a
    // failed open in onError().
    m_state = State::Connecting;
    m_socket->connectToHost(gateway->host, gateway->port);
    m_connectTimer.start(m_connectTime);
    Q_EMIT opened();
    return true;
}

std::optional<TcpAddress> TcpComponent::target() const {
    return tcpAddress(m_address);
}

void TcpComponent::onConnected() {
    m_connectTimer.stop();
    m_state = State::Open;
    m_failure.clear();
    // A request is a few bytes that must leave at once, not wait for more to fill a segment.
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    // Written before openSettled() is emitted, so whatever its receivers send follows the bytes
    // that were waiting.
    if (!m_waiting.isEmpty())
        m_socket->write(std::exchange(m_waiting, {}));
    Q_EMIT openSettled();
}

void TcpComponent::failOpen(const QString &failure) {
    // The reason and the closed state are both in place before openSettled(), since receivers read
    // them in their slots.
    m_failure = failure;
    setPortOpen(false);
    Q_EMIT openSettled();
}

void TcpComponent::onConnectTimeOver() {
    // A timeout that comes after the connection was made or the port closed must not fail
    // anything.
    if (m_state != State::Connecting)
        return;
    // Counting in double keeps fractions of a second: 5000 ms reads as 5 and 1500 ms as 1.5.
    const auto seconds = std::chrono::duration<double>(m_connectTime).count();
    failOpen(openFailureText(OpenFailure::TimedOut, m_address,
                             QStringLiteral("timed out after %1 s").arg(seconds)));
}

// Before the connection is up an error is a failed open; after it, the gateway went away.
void TcpComponent::onError() {
    if (m_state == State::Connecting) {
        const auto [failure, reason] = connectFailure(*m_socket);
        failOpen(openFailureText(failure, m_address, reason));
        return;
    }
    if (m_state != State::Open)
        return;
    const QString reason = m_socket->error() == QAbstractSocket::RemoteHostClosedError
                               ? QStringLiteral("closed by the gateway")
                               : m_socket->errorString();
    m_failure = openFailureText(OpenFailure::Dropped, m_address, reason);
    // Closed before deviceLost() goes out, because Reopening ignores that signal while the port
    // still reads open.
    setPortOpen(false);
    Q_EMIT deviceLost();
}

bool TcpComponent::discardInput() {
    // Drops what the socket has buffered by now; bytes still under way arrive later as usual.
    if (m_state == State::Open)
        m_socket->skip(m_socket->bytesAvailable());
    return true;
}

bool TcpComponent::discardOutput() {
    m_waiting.clear();
    return true;
}

bool TcpComponent::setOutput(const QByteArray &bytes) {
    switch (m_state) {
    case State::Closed:
        return false;
    case State::Connecting:
        m_waiting += bytes;
        return true;
    case State::Open:
        break;
    }
    if (m_socket->write(bytes) != bytes.size())
        return false;
    // To the system now instead of on the next event-loop pass; this never waits.
    m_socket->flush();
    // Flushing may run into a broken connection and close the port through onError(), so the state
    // is looked at again.
    return m_state == State::Open;
}

// Everything read goes on at once: how much of it makes a frame is for the reader to say.
void TcpComponent::onReadyRead() {
    if (m_state != State::Open)
        return;
    const QByteArray bytes = m_socket->read(m_socket->bytesAvailable());
    if (!bytes.isEmpty())
        Q_EMIT bytesArrived(bytes);
}

// An empty result makes setPortOpen() fail with NotAnAddress before the socket is touched.
std::optional<TcpAddress> ModbusTcpComponent::target() const {
    const auto gateway = modbusTcpAddress(address());
    return gateway ? std::optional(gateway->target) : std::nullopt;
}

// Parsed afresh at each call, so it follows setAddress() at once, even before the next open. Empty
// stands both for an address without a unit and for a malformed one.
std::optional<std::uint8_t> ModbusTcpComponent::unitId() const {
    const auto gateway = modbusTcpAddress(address());
    return gateway ? gateway->unit : std::nullopt;
}

} // namespace seriallink
