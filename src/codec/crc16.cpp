#include "codec/crc16.h"

#include <cassert>

namespace codec {

std::uint16_t crc16Register(std::span<const std::uint8_t> cmdstring, std::int16_t j) {
    assert(j < static_cast<std::int64_t>(cmdstring.size()));
    std::uint16_t reg = 0xFFFF;
    for (std::int16_t i = 0; i <= j; ++i) {
        reg ^= cmdstring[static_cast<std::size_t>(i)];
        for (int bit = 0; bit < 8; ++bit) {
            const bool carry = reg & 1u;
            reg >>= 1;
            if (carry)
                reg ^= 0xA001;
        }
    }
    return reg;
}

CrcBytes Crc16(std::span<const std::uint8_t> cmdstring, std::int16_t j) {
    const std::uint16_t reg = crc16Register(cmdstring, j);
    return {static_cast<std::uint8_t>(reg & 0xFF), static_cast<std::uint8_t>(reg >> 8)};
}

} // namespace codec
