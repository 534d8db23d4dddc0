#pragma once

#include <QByteArray>
#include <array>
#include <cstddef>
#include <cstdint>

// The Modbus RTU frames the tool and the sensor exchange: one definition of the request
// layout, the codes and registers of this sensor, and the checksum appended and checked in
// one place each.
namespace codec {

// Every request the tool sends is 8 bytes: station, function, register high and low, count or
// value high and low, then the checksum of the six bytes before it, low-order byte first.
inline constexpr std::size_t kRequestLength = 8;
using Frame = std::array<std::uint8_t, kRequestLength>;

// Byte positions of a request.
enum RequestByte : std::size_t {
    kStationByte = 0,
    kFunctionByte = 1,
    kRegisterHighByte = 2,
    kRegisterLowByte = 3,
    kValueHighByte = 4,
    kValueLowByte = 5,
    kChecksumLowByte = 6,
    kChecksumHighByte = 7,
};

inline constexpr std::uint8_t kReadHoldingRegisters = 0x03;
inline constexpr std::uint8_t kWriteSingleRegister = 0x06;
// The sensor's own address read: station 250, function 0x25, register 0x0200, count 1.
inline constexpr std::uint8_t kAddressReadStation = 0xFA;
inline constexpr std::uint8_t kAddressReadFunction = 0x25;
inline constexpr std::uint16_t kAddressReadRegister = 0x0200;
inline constexpr std::uint8_t kBroadcastStation = 0;
// An exception reply carries the request's function with this bit set.
inline constexpr std::uint8_t kExceptionBit = 0x80;

// Parameter row r (0 to 4) is written at 0x0A01 + r and is holding register r + 1.
inline constexpr std::uint16_t kParameterRegisterBase = 0x0A00;
// The station address is changed by a write to this register.
inline constexpr std::uint16_t kAddressRegister = 0x0B00;

// Completes bytes 6 and 7 from the checksum of bytes 0 to 5.
void fillChecksum(Frame &frame);
// The bytes followed by their CRC-16/MODBUS, low-order byte first.
QByteArray withChecksum(QByteArray body);
// True when the last two bytes are the checksum of the ones before, low-order byte first.
bool checksumMatches(const QByteArray &frame);

QByteArray toBytes(const Frame &frame);

} // namespace codec
