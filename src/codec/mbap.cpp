/*
 * Converts between RTU frames and Modbus TCP ADUs and judges replies. For a request, aduOfFrame
 * strips station and checksum and aduOf puts the header in front. For received bytes, AduFramer
 * cuts the stream into ADUs, checkReplyAdu holds one against its request, and frameOfAdu rebuilds
 * the serial frame with a fresh checksum. Only AduFramer keeps state: the bytes of an ADU not yet
 * complete.
 */
#include "codec/mbap.h"

#include <algorithm>
#include <utility>

namespace codec {

namespace {

constexpr qsizetype kUnitByte = 6;
// The bytes of an ADU before the ones its length field counts.
constexpr qsizetype kBeforeLength = kMbapHeaderLength - 1;

std::uint16_t wordAt(const QByteArray &bytes, qsizetype at) {
    // The casts keep a byte of 0x80 or more from being sign-extended where char is signed. The
    // caller makes sure that both bytes exist.
    return std::uint16_t(std::uint8_t(bytes[at]) << 8 | std::uint8_t(bytes[at + 1]));
}

void appendWord(QByteArray &bytes, std::uint16_t value) {
    bytes.append(char(value >> 8));
    bytes.append(char(value & 0xFF));
}

bool lengthPossible(std::uint16_t length) {
    return length >= kMinMbapLength && length <= kMaxMbapLength;
}

} // namespace

std::optional<MbapHeader> mbapHeader(const QByteArray &adu) {
    if (adu.size() < kMbapHeaderLength)
        return std::nullopt;
    return MbapHeader{wordAt(adu, 0), wordAt(adu, 2), wordAt(adu, 4), std::uint8_t(adu[kUnitByte])};
}

QByteArray aduOf(std::uint16_t transaction, std::uint8_t unit, const QByteArray &pdu) {
    QByteArray adu;
    adu.reserve(kMbapHeaderLength + pdu.size());
    appendWord(adu, transaction);
    appendWord(adu, 0);
    appendWord(adu, std::uint16_t(1 + pdu.size()));
    adu.append(char(unit));
    adu.append(pdu);
    return adu;
}

QByteArray aduOfFrame(const QByteArray &rtuFrame, std::uint16_t transaction,
                      std::optional<std::uint8_t> unit) {
    if (rtuFrame.size() < 4)
        return {};
    // Leaves out one station byte and two checksum bytes: an 8-byte request gives a 5-byte PDU,
    // and so a length field of 6.
    const QByteArray pdu = rtuFrame.mid(1, rtuFrame.size() - 3);
    return aduOf(transaction, unit.value_or(std::uint8_t(rtuFrame[0])), pdu);
}

QByteArray aduOfFrame(const Frame &request, std::uint16_t transaction,
                      std::optional<std::uint8_t> unit) {
    return aduOfFrame(toBytes(request), transaction, unit);
}

QByteArray exceptionAdu(std::uint16_t transaction, std::uint8_t unit, std::uint8_t function,
                        std::uint8_t code) {
    QByteArray pdu;
    pdu.append(char(function | kExceptionBit));
    pdu.append(char(code));
    return aduOf(transaction, unit, pdu);
}

QByteArray pduOf(const QByteArray &adu) {
    // Past the end, mid gives an empty array, so an ADU cut short within its header has an empty
    // PDU and callers test for that.
    return adu.mid(kMbapHeaderLength);
}

QByteArray frameOfAdu(const QByteArray &adu, std::optional<std::uint8_t> station) {
    if (adu.size() <= kMbapHeaderLength)
        return {};
    QByteArray frame;
    frame.append(char(station.value_or(std::uint8_t(adu[kUnitByte]))));
    frame.append(pduOf(adu));
    return withChecksum(frame);
}

std::optional<std::uint8_t> exceptionOf(const QByteArray &adu) {
    const QByteArray pdu = pduOf(adu);
    if (pdu.size() < 2 || !(std::uint8_t(pdu[0]) & kExceptionBit))
        return std::nullopt;
    return std::uint8_t(pdu[1]);
}

bool isGatewayException(std::uint8_t code) {
    return code == kGatewayPathUnavailable || code == kGatewayTargetFailed;
}

std::vector<AduFramer::Piece> AduFramer::receive(const QByteArray &bytes) {
    m_pending += bytes;
    std::vector<Piece> pieces;
    while (const auto header = mbapHeader(m_pending)) {
        if (!lengthPossible(header->length)) {
            pieces.push_back({takePending(), true});
            break;
        }
        // With the length checked above, this is at least 8, so each pass that goes on shortens
        // the buffer. Length 6 makes 12 bytes.
        const qsizetype whole = kBeforeLength + header->length;
        if (m_pending.size() < whole)
            break;
        pieces.push_back({m_pending.first(whole), false});
        m_pending.remove(0, whole);
    }
    return pieces;
}

QByteArray AduFramer::takePending() {
    return std::exchange(m_pending, QByteArray());
}

AduVerdict checkReplyAdu(const QByteArray &adu, const InFlight &request) {
    const auto header = mbapHeader(adu);
    if (!header)
        return AduVerdict::LengthMismatch;
    if (header->transaction != request.transaction) {
        // The 16-bit unsigned distance survives the wrap of the ids: request 2 and reply 0xFFFF
        // are 3 apart, which is late if at least 3 requests went before. The id after the
        // request's own gives 65535.
        const auto behind = std::uint16_t(request.transaction - header->transaction);
        return behind >= 1 && behind <= request.sentBefore ? AduVerdict::LateTransaction
                                                           : AduVerdict::ForeignTransaction;
    }
    if (header->protocol != 0)
        return AduVerdict::ProtocolNotModbus;
    const QByteArray pdu = pduOf(adu);
    const auto lengths = replyPduLengths(pdu);
    // A function without known lengths passes with any PDU size. So does an empty PDU, hence its
    // own test below.
    const bool ownLength = lengths.empty() || lengths.contains(pdu.size());
    if (header->length != adu.size() - kBeforeLength || pdu.isEmpty() || !ownLength)
        return AduVerdict::LengthMismatch;
    if (header->unit != request.unit)
        return AduVerdict::OtherUnit;
    return AduVerdict::Good;
}

} // namespace codec
