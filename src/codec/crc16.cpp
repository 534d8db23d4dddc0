/*
 * Runs the bytes through a 16-bit register one bit at a time, then splits the result into the two
 * bytes of the wire.
 */
#include "codec/crc16.h"

namespace codec {

std::uint16_t crc16Register(std::span<const std::uint8_t> bytes) {
    std::uint16_t reg = 0xFFFF;
    for (const std::uint8_t byte : bytes) {
        reg ^= byte;
        for (int bit = 0; bit < 8; ++bit) {
            // Read before the shift, which drops this bit.
            const bool carry = reg & 1u;
            reg >>= 1;
            if (carry)
                reg ^= 0xA001;
        }
    }
    return reg;
}

CrcBytes Crc16(std::span<const std::uint8_t> bytes) {
    const std::uint16_t reg = crc16Register(bytes);
    // A register of 0x4B37 gives low 0x37, high 0x4B.
    return {static_cast<std::uint8_t>(reg & 0xFF), static_cast<std::uint8_t>(reg >> 8)};
}

} // namespace codec
