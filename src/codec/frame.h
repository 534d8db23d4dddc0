#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QVarLengthArray>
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

// True for a write of the station address register (the bytes of a request, checksum or not).
bool isAddressChange(QByteArrayView request);
// The 8-byte echo of an address change request as the given station would send it: a
// standard slave echoes from the station asked, the sensor from the new address it was given.
QByteArray addressChangeEcho(QByteArrayView request, std::uint8_t station);

// The lengths a reply PDU (function code first, no station and no checksum) may have, by its
// function: an exception 2, a register read 2 plus its byte count, a register write the
// sensor's 3-byte reply to its address change or the 5-byte echo, the sensor's address read 3.
// Empty where the function does not say. An RTU frame is 3 bytes longer (station, checksum).
// Inline: every reply is looked at so.
inline QVarLengthArray<qsizetype, 2> replyPduLengths(QByteArrayView pdu) {
    if (pdu.isEmpty())
        return {};
    const auto function = std::uint8_t(pdu[0]);
    if (function & kExceptionBit)
        return {2};
    switch (function) {
    case kReadHoldingRegisters:
    case 0x04: // input registers, from a standard slave
        return {pdu.size() >= 2 ? 2 + std::uint8_t(pdu[1]) : 2};
    case kWriteSingleRegister:
        return {3, 5}; // the sensor's reply to its address change, or the echo
    case kAddressReadFunction:
        return {3};
    default:
        return {};
    }
}

} // namespace codec
