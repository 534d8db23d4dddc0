#include "codec/frame.h"

#include "codec/crc16.h"

#include <algorithm>

namespace codec {

namespace {

// The checksum of the first length bytes.
CrcBytes checksumOf(const QByteArray &bytes, qsizetype length) {
    const auto *data = reinterpret_cast<const std::uint8_t *>(bytes.constData());
    return Crc16(std::span(data, static_cast<std::size_t>(length)));
}

} // namespace

// Polling fills the same six bytes again and again: the last frame's checksum is kept.
void fillChecksum(Frame &frame) {
    thread_local Frame last{};
    thread_local bool known = false;
    if (!known || !std::equal(frame.begin(), frame.begin() + kChecksumLowByte, last.begin())) {
        const CrcBytes crc = Crc16(std::span(frame).first(kChecksumLowByte));
        last = frame;
        last[kChecksumLowByte] = crc.low;
        last[kChecksumHighByte] = crc.high;
        known = true;
    }
    frame[kChecksumLowByte] = last[kChecksumLowByte];
    frame[kChecksumHighByte] = last[kChecksumHighByte];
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

// A poll hands the same frame to the framer and to the line, poll after poll: the last frame's
// bytes are kept and shared, each copy detached only where it is written to.
QByteArray toBytes(const Frame &frame) {
    thread_local Frame last{};
    thread_local QByteArray bytes;
    if (bytes.isEmpty() || frame != last) {
        bytes = QByteArray(reinterpret_cast<const char *>(frame.data()),
                           static_cast<qsizetype>(frame.size()));
        last = frame;
    }
    return bytes;
}

bool isAddressChange(QByteArrayView request) {
    return request.size() >= qsizetype(kChecksumLowByte) &&
           std::uint8_t(request[kFunctionByte]) == kWriteSingleRegister &&
           (std::uint8_t(request[kRegisterHighByte]) << 8 |
            std::uint8_t(request[kRegisterLowByte])) == kAddressRegister;
}

QByteArray addressChangeEcho(QByteArrayView request, std::uint8_t station) {
    QByteArray echo =
        request.first(std::min<qsizetype>(request.size(), kChecksumLowByte)).toByteArray();
    if (!echo.isEmpty())
        echo[kStationByte] = static_cast<char>(station);
    return withChecksum(echo);
}

} // namespace codec
