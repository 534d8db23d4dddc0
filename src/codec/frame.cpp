#include "codec/frame.h"

#include <algorithm>
#include <vector>

#include "codec/crc16.h"

namespace codec {

namespace {

// The checksum of the first length bytes.
CrcBytes checksumOf(const QByteArray &bytes, qsizetype length) {
    const auto *data = reinterpret_cast<const std::uint8_t *>(bytes.constData());
    return Crc16(std::span(data, static_cast<std::size_t>(length)));
}

} // namespace

void fillChecksum(Frame &frame) {
    const CrcBytes crc = Crc16(std::span(frame).first(kChecksumLowByte));
    frame[kChecksumLowByte] = crc.low;
    frame[kChecksumHighByte] = crc.high;
}

QByteArray withChecksum(QByteArray body) {
    const CrcBytes crc = checksumOf(body, body.size());
    body.append(static_cast<char>(crc.low));
    body.append(static_cast<char>(crc.high));
    return body;
}

bool checksumMatches(const QByteArray &frame) {
    if (frame.size() < 3 || frame.size() > 0x7FFF)
        return false;
    const CrcBytes crc = checksumOf(frame, frame.size() - 2);
    return static_cast<std::uint8_t>(frame[frame.size() - 2]) == crc.low &&
           static_cast<std::uint8_t>(frame[frame.size() - 1]) == crc.high;
}

QByteArray toBytes(const Frame &frame) {
    return QByteArray(reinterpret_cast<const char *>(frame.data()),
                      static_cast<qsizetype>(frame.size()));
}

namespace {

// The lengths a reply frame beginning with these bytes may have, by its function code.
QList<qsizetype> replyLengths(const QByteArray &start) {
    if (start.size() < 3)
        return {};
    const auto function = static_cast<std::uint8_t>(start[1]);
    if (function & kExceptionBit)
        return {5};
    switch (function) {
    case kReadHoldingRegisters:
    case 0x04: // input registers, from a standard slave
        return {5 + static_cast<std::uint8_t>(start[2])};
    case kWriteSingleRegister:
        return {6, static_cast<qsizetype>(kRequestLength)};
    case kAddressReadFunction:
        return {6};
    default:
        return {};
    }
}

// The length of the checking frame at `from` behind which the rest of the bytes split into such
// frames too, found from the end backwards; 0 where there is none.
std::vector<qsizetype> splitLengths(const QByteArray &bytes) {
    const qsizetype size = bytes.size();
    std::vector<qsizetype> lengthAt(std::size_t(size) + 1, 0);
    const auto splits = [&](qsizetype at) { return at == size || lengthAt[std::size_t(at)] > 0; };
    for (qsizetype from = size - 1; from >= 0; --from) {
        const QByteArray rest = bytes.mid(from, 3);
        for (const qsizetype length : replyLengths(rest)) {
            if (length <= size - from && splits(from + length) &&
                checksumMatches(bytes.mid(from, length))) {
                lengthAt[std::size_t(from)] = length;
                break;
            }
        }
    }
    return lengthAt;
}

} // namespace

QList<QByteArray> framesIn(const QByteArray &bytes) {
    // Nearly always the bytes are one reply, whole: that is all the search below would find.
    if (replyLengths(bytes.first(std::min<qsizetype>(3, bytes.size()))).contains(bytes.size()) &&
        checksumMatches(bytes))
        return {bytes};
    const std::vector<qsizetype> lengthAt = splitLengths(bytes);
    if (bytes.isEmpty() || lengthAt[0] == 0 || lengthAt[0] == bytes.size())
        return {bytes};
    QList<QByteArray> frames;
    for (qsizetype at = 0; at < bytes.size(); at += lengthAt[std::size_t(at)])
        frames.append(bytes.mid(at, lengthAt[std::size_t(at)]));
    return frames;
}

} // namespace codec
