// The replies of a Modbus TCP connection: ADUs cut by their length, matched to the request in
// flight by transaction id, and each good one read as the RTU frame it would be on the line,
// with the same checks and outcomes as there.
#include "transactions/transactions.h"

#include "codec/mbap.h"

#include <algorithm>

namespace transactions {

namespace {

bool isModbusTcp(const seriallink::SerialComponent &comm) {
    return comm.framing() == seriallink::Framing::ModbusTcp;
}

// The verdict of an ADU that the MBAP header alone fails, by what failed.
Verdict headerVerdict(codec::AduVerdict verdict, const codec::MbapHeader &header) {
    switch (verdict) {
    case codec::AduVerdict::ForeignTransaction:
        return {Outcome::ForeignTransaction, header.transaction};
    case codec::AduVerdict::ProtocolNotModbus:
        return {Outcome::NotModbusTcp, header.protocol};
    case codec::AduVerdict::OtherUnit:
        return {Outcome::OtherUnit, header.unit};
    case codec::AduVerdict::LateTransaction:
    case codec::AduVerdict::LengthMismatch:
    case codec::AduVerdict::Good:
        break;
    }
    return {Outcome::MbapLength, header.length};
}

} // namespace

void Transactions::onAdusArrived(const QByteArray &bytes) {
    m_lineBusyUntil = std::max(m_lineBusyUntil, std::chrono::steady_clock::now());
    for (const codec::AduFramer::Piece &piece : m_modbusTcp.framer().receive(bytes)) {
        countLineEvent();
        judgeAdu(piece);
    }
}

// A reply for a request in flight, known by its transaction id, is read as its RTU frame: from
// the station that request expects (its own for an exception), so that the line's checks judge
// what the sensor said. Anything else is shown as the frame it would be from its unit, and
// never decoded: an id sent before on this connection is a late reply, any other is foreign.
void Transactions::judgeAdu(const codec::AduFramer::Piece &piece) {
    const QByteArray &adu = piece.bytes;
    const bool waiting = inFlightCount() > 0 && m_modbusTcp.lastSent();
    if (piece.junk) {
        showBytes(adu, std::nullopt);
        if (waiting)
            heardForeign({Outcome::MbapLength, 0}, adu);
        else
            judgeUnawaited(adu);
        return;
    }
    const codec::MbapHeader header = *codec::mbapHeader(adu);
    const bool awaited = waiting && focusOnTransaction(header.transaction);
    codec::AduVerdict verdict = codec::AduVerdict::Good;
    if (awaited)
        verdict = codec::checkReplyAdu(adu, *m_exchange->sentAs());
    else if (waiting)
        verdict = m_modbusTcp.sentBefore(header.transaction)
                      ? codec::AduVerdict::LateTransaction
                      : codec::AduVerdict::ForeignTransaction;
    const QByteArray frame = codec::frameOfAdu(adu, awaited && verdict == codec::AduVerdict::Good
                                                        ? std::optional(lineStation(adu))
                                                        : std::nullopt);
    showBytes(frame, header);
    if (!waiting) {
        judgeUnawaited(frame);
        return;
    }
    switch (verdict) {
    case codec::AduVerdict::Good:
        judgeGoodAdu(adu, frame);
        return;
    case codec::AduVerdict::LateTransaction:
        reportLate(frame);
        return;
    case codec::AduVerdict::ForeignTransaction:
        heardForeign(headerVerdict(verdict, header), frame);
        return;
    case codec::AduVerdict::ProtocolNotModbus:
    case codec::AduVerdict::LengthMismatch:
    case codec::AduVerdict::OtherUnit:
        // The reply to this very request, and a broken one: nothing else will answer it.
        endExchange(headerVerdict(verdict, header), frame, true);
        return;
    }
}

// Bytes with no request in flight on this connection: late after a request, unasked before
// the first.
void Transactions::judgeUnawaited(const QByteArray &bytes) {
    if (m_exchange)
        reportLate(bytes);
    else
        judgeReply(bytes);
}

std::uint8_t Transactions::lineStation(const QByteArray &adu) const {
    const Request &request = m_exchange->request();
    return codec::exceptionOf(adu) ? request.station : request.replyStation;
}

// The gateway's own exceptions say that the station behind it was not reached: told as such,
// not as the sensor's refusal.
void Transactions::judgeGoodAdu(const QByteArray &adu, const QByteArray &frame) {
    const auto code = codec::exceptionOf(adu);
    // The sensor answers its address read with no exception ever: one here is the gateway's,
    // which does not know the function or has no station 0xFA behind it.
    if (code && m_exchange->request().kind == RequestKind::AddressRead) {
        endExchange({Outcome::GatewayRefused, *code}, frame, true);
        return;
    }
    if (code && codec::isGatewayException(*code)) {
        const Outcome outcome = *code == codec::kGatewayPathUnavailable ? Outcome::GatewayNoPath
                                                                        : Outcome::GatewayNoAnswer;
        endExchange({outcome, m_exchange->sentAs()->unit}, frame, true);
        return;
    }
    judgeReply(frame);
}

// Not this request's reply: the exchange goes on waiting for its own, and ends with this if
// its time runs out first.
void Transactions::heardForeign(const Verdict &verdict, const QByteArray &frame) {
    m_foreign = {verdict, frame};
    Q_EMIT foreignFrameHeard(verdict);
}

void Transactions::showBytes(const QByteArray &bytes, std::optional<codec::MbapHeader> header) {
    showBytes(bytes);
    Q_EMIT receivedHeader(header);
}

// The start of a reply that the closing connection cut: shown, and gone with the connection.
void Transactions::dropCutAdu() {
    if (!isModbusTcp(m_comm))
        return;
    const QByteArray cut = m_modbusTcp.framer().takePending();
    if (!cut.isEmpty())
        showBytes(cut, codec::mbapHeader(cut));
    m_modbusTcp.restart();
}

// The start of a reply still coming. With several in flight, only one that bears the id of
// the exchange judged now is its own.
const QByteArray &Transactions::arrivedSoFar() const {
    if (!isModbusTcp(m_comm))
        return m_framer.pending();
    static const QByteArray kNone;
    const QByteArray &pending = m_modbusTcp.framer().pending();
    if (m_parked.empty() || pending.size() < 2 || !m_exchange || !m_exchange->sentAs())
        return pending;
    const auto transaction =
        std::uint16_t(std::uint8_t(pending[0]) << 8 | std::uint8_t(pending[1]));
    return transaction == m_exchange->sentAs()->transaction ? pending : kNone;
}

QByteArray Transactions::bytesToSend(const codec::Frame &frame) {
    const QByteArray rtu = codec::toBytes(frame);
    if (!isModbusTcp(m_comm))
        return rtu;
    QByteArray adu = m_modbusTcp.requestAdu(rtu, m_comm.unitId());
    m_exchange->setSentAs(*m_modbusTcp.lastSent());
    return adu;
}

void Transactions::setInFlightLimit(int limit) {
    m_inFlightLimit = std::clamp(limit, 1, ModbusTcpFraming::kMostInFlight);
}

int Transactions::inFlightLimit() const {
    return isModbusTcp(m_comm) ? m_inFlightLimit : 1;
}

int Transactions::inFlightCount() const {
    const auto parked = std::count_if(m_parked.begin(), m_parked.end(), [](const Parked &p) {
        return p.exchange && p.exchange->inFlight();
    });
    return int(parked) + (m_exchange && m_exchange->inFlight() ? 1 : 0);
}

// A request about to go out while the one before still waits: on a connection that may hold
// several in flight, the waiting one is put aside and goes on waiting, unless the limit is
// reached (then it ends unanswered, as when only one may be in flight).
bool Transactions::parkInFlight() {
    if (inFlightLimit() <= 1 || !m_exchange->inFlight() || inFlightCount() >= inFlightLimit())
        return false;
    auto slot = std::find_if(m_parked.begin(), m_parked.end(), [](const Parked &p) {
        return !p.exchange || !p.exchange->inFlight();
    });
    if (slot == m_parked.end())
        slot = m_parked.insert(m_parked.end(), Parked{});
    std::swap(slot->exchange, m_exchange);
    std::swap(slot->foreign, m_foreign);
    return true;
}

// The exchange named becomes the one the engine's steps judge, and the one judged before is
// put aside in its place; false when the engine holds no such exchange.
bool Transactions::focusOn(const Exchange &exchange) {
    if (m_exchange.get() == &exchange)
        return true;
    for (Parked &parked : m_parked) {
        if (parked.exchange.get() != &exchange)
            continue;
        std::swap(parked.exchange, m_exchange);
        std::swap(parked.foreign, m_foreign);
        return true;
    }
    return false;
}

// The exchange in flight whose request went out with this transaction id, made the one judged;
// false when none waits for it.
bool Transactions::focusOnTransaction(std::uint16_t transaction) {
    const auto bears = [transaction](const std::unique_ptr<Exchange> &exchange) {
        return exchange && exchange->inFlight() && exchange->sentAs() &&
               exchange->sentAs()->transaction == transaction;
    };
    if (bears(m_exchange))
        return true;
    for (const Parked &parked : m_parked)
        if (bears(parked.exchange))
            return focusOn(*parked.exchange);
    return false;
}

// The connection closed under several requests: each put aside ends as the one in flight
// does, and the one judged before is judged again after.
void Transactions::endParkedOnLostPort() {
    const Exchange *judged = m_exchange.get();
    for (;;) {
        const auto parked = std::find_if(m_parked.begin(), m_parked.end(), [](const Parked &p) {
            return p.exchange && p.exchange->inFlight();
        });
        if (parked == m_parked.end())
            break;
        focusOn(*parked->exchange);
        Result result = closeExchange({Outcome::PortLost}, {});
        result.lineFailure = m_comm.failureDetail();
        Q_EMIT stepTaken(Step::Failed);
        Q_EMIT exchangeEnded(result);
    }
    if (judged)
        focusOn(*judged);
}

} // namespace transactions
