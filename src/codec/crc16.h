#pragma once

#include <cstdint>
#include <span>

namespace codec {

// The checksum as two bytes, named the way the request frame uses them: `HiByte` is the
// checksum's LOW-order byte (frame byte 6, sent first) and `LoByte` its HIGH-order byte
// (frame byte 7). The names are the reverse of the contents on purpose; callers rely on them.
struct CrcBytes {
    std::uint8_t HiByte = 0xFF;
    std::uint8_t LoByte = 0xFF;
};

// CRC-16/MODBUS: width 16, polynomial 0x8005 reflected (0xA001), initial value 0xFFFF,
// input and output reflected, no final XOR; check value over "123456789" is 0x4B37.
// Covers cmdstring[0] to cmdstring[j] inclusive, bit by bit; a negative j covers nothing.
// j must not pass the end of cmdstring.
std::uint16_t crc16Register(std::span<const std::uint8_t> cmdstring, std::int16_t j);

// The register split into the two frame bytes.
CrcBytes Crc16(std::span<const std::uint8_t> cmdstring, std::int16_t j);

} // namespace codec
