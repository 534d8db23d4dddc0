#include "sim/modbus_gateway.h"

#include "codec/frame.h"
#include "codec/line_timing.h"
#include "sim/line_log.h"
#include "sim/tcp_line.h"

#include <algorithm>

namespace sim {

namespace {

constexpr qsizetype kLongestFrame = 256;
// Requests taken from the clients ahead of the line; beyond it TCP holds the clients back.
constexpr std::size_t kQueueBound = 32;
constexpr qint64 kClientReadBuffer = 16 * codec::kMaxAduLength;

} // namespace

// The gateway's own serial port: what it sends is what the sensors' server receives, what the
// sensors say comes back to the gateway.
class ModbusGateway::SerialSide final : public Line {
public:
    explicit SerialSide(ModbusGateway &gateway) : m_gateway(gateway) {}
    void send(const QByteArray &request) { Q_EMIT received(request); }
    bool write(const QByteArray &bytes) override {
        m_gateway.onLineBytes(bytes);
        return true;
    }
    QString clientPath() const override { return m_gateway.clientPath(); }

private:
    ModbusGateway &m_gateway;
};

ModbusGateway::ModbusGateway(std::chrono::milliseconds answerTime, std::optional<int> lineRate,
                             int baud, bool log)
    : m_answerTime(answerTime), m_lineRate(lineRate), m_silence(codec::frameSilence(baud)),
      m_log(log), m_line(std::make_unique<SerialSide>(*this)) {
    connect(&m_server, &QTcpServer::newConnection, this, &ModbusGateway::onNewConnection);
    connect(&m_nextDue, &Deadline::expired, this, &ModbusGateway::sendNext);
    connect(&m_replySilence, &Deadline::expired, this, &ModbusGateway::onReplySilence);
    connect(&m_answerTimeUp, &Deadline::expired, this, &ModbusGateway::onAnswerTimeUp);
}

ModbusGateway::~ModbusGateway() = default;

bool ModbusGateway::listen(const QString &address, QString *error) {
    const auto host = listenAddress(address);
    if (!host) {
        *error = QStringLiteral("bad value for --modbus-tcp: '%1'").arg(address);
        return false;
    }
    if (!m_server.listen(host->first, host->second)) {
        *error = QStringLiteral("cannot listen on %1: %2")
                     .arg(hostAndPort(host->first, host->second), m_server.errorString());
        return false;
    }
    return true;
}

QString ModbusGateway::clientPath() const {
    return QStringLiteral("mbtcp://") +
           hostAndPort(m_server.serverAddress(), m_server.serverPort());
}

Line &ModbusGateway::line() {
    return *m_line;
}

// Several clients at once, as gateways take them; their requests share the one line.
void ModbusGateway::onNewConnection() {
    while (QTcpSocket *client = m_server.nextPendingConnection()) {
        client->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        client->setReadBufferSize(kClientReadBuffer);
        m_streams[client];
        connect(client, &QTcpSocket::readyRead, this, [this, client] { takeRequests(client); });
        connect(client, &QTcpSocket::disconnected, this, [this, client] {
            m_streams.erase(client);
            client->deleteLater();
        });
    }
}

// Reads while the queue has room: the rest waits in the socket, and TCP stops the client.
void ModbusGateway::takeRequests(QTcpSocket *client) {
    const auto stream = m_streams.find(client);
    if (stream == m_streams.end())
        return;
    while (m_queue.size() < kQueueBound && client->bytesAvailable() > 0) {
        for (const codec::AduFramer::Piece &piece :
             stream->second.receive(client->read(codec::kMaxAduLength))) {
            // A stream that is not Modbus TCP cannot be followed further: a gateway hangs up.
            if (piece.junk) {
                log("mbtcp junk " + hex(piece.bytes) + "  closing the connection");
                client->abort();
                return;
            }
            const codec::MbapHeader header = *codec::mbapHeader(piece.bytes);
            log("mbtcp in  " + hex(piece.bytes));
            if (header.protocol != 0) {
                log("mbtcp     not Modbus (protocol id " + QByteArray::number(header.protocol) +
                    "): ignored");
                continue;
            }
            m_queue.push_back({client, header, codec::frameOfAdu(piece.bytes)});
        }
    }
    sendNext();
}

void ModbusGateway::sendNext() {
    if (m_inFlight || m_queue.empty())
        return;
    const auto now = Clock::now();
    if (now < m_lineQuiet) {
        m_nextDue.startAt(m_lineQuiet);
        return;
    }
    Request request = std::move(m_queue.front());
    m_queue.pop_front();
    if (!request.client) {
        m_nextDue.startAt(now);
        return;
    }
    const QByteArray frame = request.frame;
    const bool broadcast = std::uint8_t(frame[0]) == codec::kBroadcastStation;
    m_reply.clear();
    if (broadcast) {
        resumeClients();
        m_line->send(frame);
        // Nobody answers; the next request waits until this one has crossed the line, counted
        // from when the line took it: counted from before, the silence after it could come up
        // short by the time the handing over took.
        if (m_lineRate)
            m_lineQuiet =
                Clock::now() +
                codec::wireCharacterTime(codec::CharacterFormat{*m_lineRate}) * frame.size() +
                m_silence;
        m_nextDue.startAt(m_lineQuiet);
        return;
    }
    m_inFlight = std::move(request);
    m_answerTimeUp.startAt(now + m_answerTime);
    resumeClients();
    // Last: a line without time answers while it is handed the request.
    m_line->send(frame);
}

// The queue has room again: the requests that waited in the sockets are taken, after this
// event, so that no client's request is handled inside another's.
void ModbusGateway::resumeClients() {
    for (const auto &[client, stream] : m_streams) {
        if (client->bytesAvailable() > 0)
            QMetaObject::invokeMethod(
                this,
                [this, client = QPointer<QTcpSocket>(client)] {
                    if (client)
                        takeRequests(client);
                },
                Qt::QueuedConnection);
    }
}

void ModbusGateway::onLineBytes(const QByteArray &bytes) {
    if (!m_inFlight)
        return; // a reply after its time: the client has had its 0x0B
    m_reply += bytes;
    if (m_reply.size() > kLongestFrame)
        m_reply.clear();
    if (answersRequest(m_reply)) {
        const QByteArray pdu = m_reply.mid(1, m_reply.size() - 3);
        if (codec::replyPduLengths(pdu).contains(pdu.size())) {
            finish(codec::aduOfFrame(m_reply, m_inFlight->header.transaction,
                                     m_inFlight->header.unit));
            return;
        }
    }
    m_replySilence.startAt(Clock::now() + m_silence);
}

// The frame ended by the line's silence: a reply whose length its function does not fix, or
// bytes that do not make the station's reply and are dropped.
void ModbusGateway::onReplySilence() {
    if (!m_inFlight || m_reply.isEmpty())
        return;
    const QByteArray pdu = m_reply.mid(1, m_reply.size() - 3);
    if (answersRequest(m_reply) && codec::replyPduLengths(pdu).empty()) {
        finish(codec::aduOfFrame(m_reply, m_inFlight->header.transaction, m_inFlight->header.unit));
        return;
    }
    log("mbtcp     dropped " + hex(m_reply) + ": not a good reply from station " +
        QByteArray::number(std::uint8_t(m_inFlight->frame[0])));
    m_reply.clear();
}

// A frame that checks, from the station asked, to the function asked: a reply of another
// station is one that came after its own request's time, and is not this one's. The sensor
// answers its address change from the new address.
bool ModbusGateway::answersRequest(const QByteArray &reply) const {
    const QByteArray &request = m_inFlight->frame;
    if (reply.size() < 5 || !codec::checksumMatches(reply) ||
        (std::uint8_t(reply[1]) & ~codec::kExceptionBit) != std::uint8_t(request[1]))
        return false;
    return reply[0] == request[0] ||
           (codec::isAddressChange(request) && reply[0] == request[codec::kValueLowByte]);
}

void ModbusGateway::finish(const QByteArray &replyAdu) {
    m_answerTimeUp.stop();
    m_replySilence.stop();
    const auto now = Clock::now();
    if (m_lineRate)
        m_lineQuiet = now + m_silence;
    if (m_inFlight->client && m_inFlight->client->state() == QAbstractSocket::ConnectedState) {
        log("mbtcp out " + hex(replyAdu));
        m_inFlight->client->write(replyAdu);
    }
    m_inFlight.reset();
    m_reply.clear();
    m_nextDue.startAt(std::max(now, m_lineQuiet));
}

void ModbusGateway::onAnswerTimeUp() {
    if (!m_inFlight)
        return;
    const codec::MbapHeader header = m_inFlight->header;
    log("mbtcp     no good reply from station " + QByteArray::number(header.unit) + " within " +
        QByteArray::number(qint64(m_answerTime.count())) + " ms: exception 0B");
    finish(codec::exceptionAdu(header.transaction, header.unit, std::uint8_t(m_inFlight->frame[1]),
                               codec::kGatewayTargetFailed));
}

void ModbusGateway::log(const QByteArray &text) const {
    if (m_log)
        logAt(Clock::now(), text);
}

} // namespace sim
