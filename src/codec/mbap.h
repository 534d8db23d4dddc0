#pragma once

#include "codec/frame.h"

#include <QByteArray>
#include <cstdint>
#include <optional>
#include <vector>

// Modbus TCP, as a converting gateway speaks it on the network side: the same PDUs as on the
// serial line, behind a 7-byte MBAP header (transaction id, protocol id 0, length, unit id)
// instead of the station byte, and without the checksum, which TCP makes needless. These are
// pure functions on bytes; the serial-line view of every ADU (station, PDU, CRC) is kept, so
// that what the operator sees and what the reply checks judge is the frame the sensor's own
// line would carry.
namespace codec {

inline constexpr std::uint16_t kModbusTcpPort = 502;
inline constexpr qsizetype kMbapHeaderLength = 7;
// The length field counts the unit id and the PDU; a PDU is 1 to 253 bytes, as on the line.
inline constexpr std::uint16_t kMinMbapLength = 2;
inline constexpr std::uint16_t kMaxMbapLength = 254;
inline constexpr qsizetype kMaxAduLength = kMbapHeaderLength - 1 + kMaxMbapLength;

// The exceptions only a gateway gives: it has no path to the serial side it was asked for, or
// the station there did not answer in the gateway's time.
inline constexpr std::uint8_t kGatewayPathUnavailable = 0x0A;
inline constexpr std::uint8_t kGatewayTargetFailed = 0x0B;

struct MbapHeader {
    std::uint16_t transaction = 0;
    std::uint16_t protocol = 0;
    std::uint16_t length = 0; // unit id and PDU, in bytes
    std::uint8_t unit = 0;
    bool operator==(const MbapHeader &) const = default;
};

// The header of an ADU; empty when it has fewer than 7 bytes.
std::optional<MbapHeader> mbapHeader(const QByteArray &adu);
// The ADU of a PDU.
QByteArray aduOf(std::uint16_t transaction, std::uint8_t unit, const QByteArray &pdu);
// The ADU of an RTU frame (station, PDU, checksum): its PDU, addressed to `unit`, or to the
// frame's own station without one. The checksum is dropped unchecked; empty for a frame of
// fewer than 4 bytes, which holds no PDU.
QByteArray aduOfFrame(const QByteArray &rtuFrame, std::uint16_t transaction,
                      std::optional<std::uint8_t> unit = std::nullopt);
QByteArray aduOfFrame(const Frame &request, std::uint16_t transaction,
                      std::optional<std::uint8_t> unit = std::nullopt);
// An exception reply to `function`.
QByteArray exceptionAdu(std::uint16_t transaction, std::uint8_t unit, std::uint8_t function,
                        std::uint8_t code);
// The PDU: what follows the header.
QByteArray pduOf(const QByteArray &adu);
// The RTU frame the ADU would be on a serial line: the station (the unit id unless another is
// given), the PDU and their checksum. Empty for an ADU without a PDU.
QByteArray frameOfAdu(const QByteArray &adu, std::optional<std::uint8_t> station = std::nullopt);

// The exception code of a reply, when its function byte carries the exception bit.
std::optional<std::uint8_t> exceptionOf(const QByteArray &adu);
bool isGatewayException(std::uint8_t code);

// The ADUs in a TCP stream, found by the header's length field, however the stream was cut
// into segments: an ADU split over several comes out when its last byte is in, several in one
// segment come out one by one. A header whose length no ADU can have (below 2, above 254)
// leaves no way to tell where the next ADU starts: all bytes held then come out as junk, and
// the stream is taken up afresh with the next segment.
class AduFramer {
public:
    struct Piece {
        QByteArray bytes;
        bool junk = false;
        bool operator==(const Piece &) const = default;
    };

    std::vector<Piece> receive(const QByteArray &bytes);
    // The start of an ADU still waiting for the rest: what a connection that closes now cut.
    const QByteArray &pending() const { return m_pending; }
    QByteArray takePending();
    void reset() { m_pending.clear(); }

private:
    QByteArray m_pending;
};

// The request a reply should answer.
struct InFlight {
    std::uint16_t transaction = 0;
    std::uint8_t unit = 0;
    // How many requests went out on this connection before it, with the transaction ids
    // counting up to this one: a reply bearing one of theirs is late, any other id is foreign.
    std::uint16_t sentBefore = 0;
};

enum class AduVerdict {
    Good,
    LateTransaction,    // the id of an earlier request: its reply came after its time
    ForeignTransaction, // an id never sent on this connection
    ProtocolNotModbus,  // protocol id other than 0
    LengthMismatch,     // the length field disagrees with the bytes or with the PDU's own length
    OtherUnit,          // the right transaction from another unit id
};

// A reply ADU checked against the request in flight, in this order: transaction id (a reply
// that is not for the request in flight is never decoded, whatever else it holds), protocol
// id, length (against the bytes, and against replyPduLengths where the function tells it),
// unit id.
AduVerdict checkReplyAdu(const QByteArray &adu, const InFlight &request);

} // namespace codec
