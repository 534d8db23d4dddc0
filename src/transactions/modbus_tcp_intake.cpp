// The replies of a Modbus TCP connection: ADUs cut by their length, matched to the request in
// flight by transaction id, and each good one read as the RTU frame it would be on the line,
// with the same checks and outcomes as there.
#include "transactions/transactions.h"

#include "codec/mbap.h"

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

// A reply for the request in flight is read as its RTU frame: from the station that request
// expects (its own for an exception), so that the line's checks judge what the sensor said.
// Anything else is shown as the frame it would be from its unit, and never decoded.
void Transactions::judgeAdu(const codec::AduFramer::Piece &piece) {
    const QByteArray &adu = piece.bytes;
    const bool waiting = m_exchange && m_exchange->inFlight() && m_modbusTcp.inFlight();
    if (piece.junk) {
        showBytes(adu, std::nullopt);
        if (waiting)
            heardForeign({Outcome::MbapLength, 0}, adu);
        else
            judgeUnawaited(adu);
        return;
    }
    const codec::MbapHeader header = *codec::mbapHeader(adu);
    const codec::AduVerdict verdict =
        waiting ? codec::checkReplyAdu(adu, *m_modbusTcp.inFlight()) : codec::AduVerdict::Good;
    const QByteArray frame = codec::frameOfAdu(adu, waiting && verdict == codec::AduVerdict::Good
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
        endExchange({outcome, m_modbusTcp.inFlight()->unit}, frame, true);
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

const QByteArray &Transactions::arrivedSoFar() const {
    return isModbusTcp(m_comm) ? m_modbusTcp.framer().pending() : m_framer.pending();
}

QByteArray Transactions::bytesToSend(const codec::Frame &frame) {
    const QByteArray rtu = codec::toBytes(frame);
    return isModbusTcp(m_comm) ? m_modbusTcp.requestAdu(rtu, m_comm.unitId()) : rtu;
}

} // namespace transactions
