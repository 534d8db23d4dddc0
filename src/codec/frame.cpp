#include "codec/frame.h"

#include "codec/crc16.h"

namespace codec {

namespace {

std::uint16_t checksumOf(const QByteArray &bytes, qsizetype length) {
    const auto *data = reinterpret_cast<const std::uint8_t *>(bytes.constData());
    return crc16Register(std::span(data, static_cast<std::size_t>(bytes.size())),
                         static_cast<std::int16_t>(length - 1));
}

} // namespace

void fillChecksum(Frame &frame) {
    const std::uint16_t crc = crc16Register(frame, kChecksumLowByte - 1);
    frame[kChecksumLowByte] = static_cast<std::uint8_t>(crc & 0xFF);
    frame[kChecksumHighByte] = static_cast<std::uint8_t>(crc >> 8);
}

QByteArray withChecksum(QByteArray body) {
    const std::uint16_t crc = checksumOf(body, body.size());
    body.append(static_cast<char>(crc & 0xFF));
    body.append(static_cast<char>(crc >> 8));
    return body;
}

bool checksumMatches(const QByteArray &frame) {
    if (frame.size() < 3 || frame.size() > 0x7FFF)
        return false;
    const std::uint16_t crc = checksumOf(frame, frame.size() - 2);
    return static_cast<std::uint8_t>(frame[frame.size() - 2]) == (crc & 0xFF) &&
           static_cast<std::uint8_t>(frame[frame.size() - 1]) == (crc >> 8);
}

QByteArray toBytes(const Frame &frame) {
    return QByteArray(reinterpret_cast<const char *>(frame.data()),
                      static_cast<qsizetype>(frame.size()));
}

} // namespace codec
