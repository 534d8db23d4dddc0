// Any bytes as a Modbus TCP stream cut into segments, and any reply against any request.
#include "codec/frame.h"
#include "codec/mbap.h"
#include "fuzz_check.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

std::vector<codec::AduFramer::Piece> frameWhole(const QByteArray &stream, QByteArray *pending) {
    codec::AduFramer framer;
    std::vector<codec::AduFramer::Piece> pieces = framer.receive(stream);
    *pending = framer.takePending();
    return pieces;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size < 6)
        return 0;
    // The first bytes choose the request in flight and how the stream is cut.
    const codec::InFlight request{std::uint16_t(data[0] << 8 | data[1]), data[2],
                                  std::uint16_t(data[3])};
    const std::size_t step = 1 + data[4] % 16;
    const QByteArray stream(reinterpret_cast<const char *>(data + 5), qsizetype(size - 5));

    // Every byte comes out once, in order, as an ADU, as junk or still pending.
    QByteArray pending;
    const std::vector<codec::AduFramer::Piece> whole = frameWhole(stream, &pending);
    QByteArray joined;
    for (const codec::AduFramer::Piece &piece : whole) {
        joined += piece.bytes;
        FUZZ_CHECK(!piece.bytes.isEmpty());
        if (piece.junk)
            continue;
        // An ADU is exactly as long as its header says, a length an ADU may have.
        const auto header = codec::mbapHeader(piece.bytes);
        FUZZ_CHECK(header && header->length >= codec::kMinMbapLength &&
                   header->length <= codec::kMaxMbapLength);
        FUZZ_CHECK(piece.bytes.size() == 6 + header->length);

        // A reply judged good is the request's, and its line frame carries its PDU whole.
        if (codec::checkReplyAdu(piece.bytes, request) == codec::AduVerdict::Good) {
            FUZZ_CHECK(header->transaction == request.transaction && header->unit == request.unit &&
                       header->protocol == 0);
            const QByteArray frame = codec::frameOfAdu(piece.bytes);
            FUZZ_CHECK(codec::checksumMatches(frame) &&
                       frame.size() == piece.bytes.size() - codec::kMbapHeaderLength + 3);
            FUZZ_CHECK(codec::aduOfFrame(frame, header->transaction) == piece.bytes);
        }
    }
    FUZZ_CHECK(joined + pending == stream);
    FUZZ_CHECK(pending.size() < codec::kMaxAduLength);

    // Cut into segments, a stream without junk gives the same ADUs.
    const bool clean =
        std::none_of(whole.begin(), whole.end(), [](const auto &piece) { return piece.junk; });
    if (clean) {
        codec::AduFramer framer;
        std::vector<codec::AduFramer::Piece> cut;
        for (qsizetype at = 0; at < stream.size(); at += qsizetype(step)) {
            for (codec::AduFramer::Piece &piece : framer.receive(stream.mid(at, qsizetype(step))))
                cut.push_back(std::move(piece));
        }
        FUZZ_CHECK(cut == whole && framer.pending() == pending);
    }

    // Any bytes as an RTU frame make an ADU whose line frame holds the same station and PDU.
    const QByteArray adu = codec::aduOfFrame(stream, request.transaction);
    if (stream.size() >= 4 && stream.size() <= 255) {
        const QByteArray frame = codec::frameOfAdu(adu);
        FUZZ_CHECK(frame.chopped(2) == stream.chopped(2) && codec::checksumMatches(frame));
    }
    if (const auto code = codec::exceptionOf(stream))
        FUZZ_CHECK(std::uint8_t(stream[codec::kMbapHeaderLength + 1]) == *code);
    return 0;
}
