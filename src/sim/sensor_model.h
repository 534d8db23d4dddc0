#pragma once

#include <QByteArray>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>

namespace sim {

// The RX4418K as its bus sees it: request bytes in, reply bytes out, no I/O and no clock of
// its own. Holding registers:
//   0  illuminance in lux (computed: raw light x scale / 10000 + (offset - 500), 0..65535)
//   1  range scale factor x 10000 (default 10000)
//   2  offset (default 500, meaning none)
//   3  DA value at 4 mA (default 700)
//   4  DA value at 20 mA (default 3500)
//   5  illuminance range (default 65535)
// Function 3 reads 1 to 7 registers within 0..5; function 6 writes 0x0A01..0x0A05 into
// registers 1..5 and echoes the request; function 6 to 0x0B00 with 1..247 changes the station
// address and answers from the new one; station 250, function 0x25, register 0x0200, count 1
// asks for the address. A bad checksum or another station gets no reply.
class SensorModel {
public:
    static constexpr std::uint8_t kAddressReadStation = 250;
    static constexpr std::uint8_t kAddressReadFunction = 0x25;

    // rawLux: the light level the sensor sees now, before its own scale and offset.
    explicit SensorModel(std::function<double()> rawLux, std::uint8_t address = 1);

    // The reply to one complete request frame; empty when the sensor stays silent.
    std::optional<QByteArray> handle(const QByteArray &request);

    std::uint8_t address() const { return m_address; }
    std::uint16_t holdingRegister(int index) const;

private:
    std::optional<QByteArray> readRegisters(std::uint16_t start, std::uint16_t count) const;
    std::optional<QByteArray> writeRegister(const QByteArray &request, std::uint16_t reg,
                                            std::uint16_t value);
    QByteArray exception(std::uint8_t function, std::uint8_t code) const;
    std::uint16_t illuminance() const;

    std::function<double()> m_rawLux;
    std::uint8_t m_address;
    std::array<std::uint16_t, 6> m_registers{0, 10000, 500, 700, 3500, 65535};
};

// Appends the CRC-16/MODBUS of the bytes, low-order byte first.
QByteArray withCrc(QByteArray body);
// True when the last two bytes are the checksum of the ones before.
bool crcMatches(const QByteArray &frame);

} // namespace sim
