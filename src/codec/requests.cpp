/*
 * Lays out station, function, register and value as one frame, each 16-bit field high byte first,
 * through a helper the four builders share; they differ only in the arguments they pass.
 */
#include "codec/requests.h"

namespace codec {

namespace {

std::uint8_t highByte(std::uint16_t value) {
    return static_cast<std::uint8_t>(value >> 8);
}

std::uint8_t lowByte(std::uint16_t value) {
    return static_cast<std::uint8_t>(value & 0xFF);
}

Frame framed(std::uint8_t station, std::uint8_t function, std::uint16_t reg, std::uint16_t value) {
    Frame frame{station, function, highByte(reg), lowByte(reg), highByte(value), lowByte(value)};
    // Comes last because the checksum is computed from the bytes set above.
    fillChecksum(frame);
    return frame;
}

} // namespace

Frame registerReadFrame(std::uint8_t station, std::uint8_t function, std::uint8_t start,
                        std::uint8_t count) {
    // Both arguments are single bytes, so their high bytes go out as zero: start 0x10 and count 2
    // become 00 10 00 02.
    return framed(station, function, start, count);
}

Frame parameterWriteFrame(std::uint8_t station, int row, std::uint16_t value) {
    const auto reg = static_cast<std::uint16_t>(kParameterRegisterBase + row + 1);
    return framed(station, kWriteSingleRegister, reg, value);
}

Frame addressReadFrame() {
    return framed(kAddressReadStation, kAddressReadFunction, kAddressReadRegister, 1);
}

Frame addressChangeFrame(std::uint8_t present, std::uint8_t target) {
    return framed(present, kWriteSingleRegister, kAddressRegister, target);
}

} // namespace codec
