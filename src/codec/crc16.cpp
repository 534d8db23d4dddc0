#include "codec/crc16.h"

#include <array>

namespace codec {

namespace {

// The register after one byte's eight shifts, for each value of its low byte: a byte then
// costs one look-up instead of eight conditional shifts (every request and every reply is
// checksummed, the reply twice).
constexpr std::array<std::uint16_t, 256> kByteSteps = [] {
    std::array<std::uint16_t, 256> steps{};
    for (unsigned value = 0; value < steps.size(); ++value) {
        auto reg = static_cast<std::uint16_t>(value);
        for (int bit = 0; bit < 8; ++bit)
            reg = (reg & 1u) ? static_cast<std::uint16_t>((reg >> 1) ^ 0xA001) : reg >> 1;
        steps[value] = reg;
    }
    return steps;
}();

} // namespace

std::uint16_t crc16Register(std::span<const std::uint8_t> bytes) {
    std::uint16_t reg = 0xFFFF;
    for (const std::uint8_t byte : bytes)
        reg = static_cast<std::uint16_t>((reg >> 8) ^ kByteSteps[(reg ^ byte) & 0xFFu]);
    return reg;
}

CrcBytes Crc16(std::span<const std::uint8_t> bytes) {
    const std::uint16_t reg = crc16Register(bytes);
    return {static_cast<std::uint8_t>(reg & 0xFF), static_cast<std::uint8_t>(reg >> 8)};
}

} // namespace codec
