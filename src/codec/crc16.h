#pragma once

#include <cstdint>
#include <span>

namespace codec {

// The checksum as its two bytes: the low-order byte goes first on the line (frame byte 6),
// the high-order byte after it (frame byte 7).
struct CrcBytes {
    std::uint8_t low = 0xFF;
    std::uint8_t high = 0xFF;
};

// CRC-16/MODBUS: width 16, polynomial 0x8005 reflected (0xA001), initial value 0xFFFF,
// input and output reflected, no final XOR; check value over "123456789" is 0x4B37.
// Covers every byte of the span, bit by bit; an empty span leaves the initial value.
std::uint16_t crc16Register(std::span<const std::uint8_t> bytes);

// The register split into the two frame bytes.
CrcBytes Crc16(std::span<const std::uint8_t> bytes);

} // namespace codec
