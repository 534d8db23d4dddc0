#pragma once

#include "codec/register_map.h"

#include <QByteArray>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>

namespace sim {

// The RX4418K as its bus sees it: request bytes in, reply bytes out, no I/O and no clock of
// its own. Its holding registers are those of the register map, from the factory's values:
//   0  illuminance in lux (computed: raw light x scale / 10000 + (offset - 500), 0..65535)
//   1  range scale factor x 10000, 2 offset (500 meaning none), 3 DA value at 4 mA,
//   4 DA value at 20 mA, 5 illuminance range
// Function 3 reads 1 to 125 registers, which must lie within 0..5; function 6 writes a
// parameter's register (0x0A01..0x0A05) into its holding register and echoes the request; function
// 6 to 0x0B00 with 1..247 changes the station address and answers from the new one; station 250,
// function 0x25, register 0x0200, count 1 asks for the address; any other function is exception 01.
// Station 0 is broadcast: its writes are carried out and never answered. A bad checksum or another
// station gets no reply.
class SensorModel {
public:
    // rawLux: the light level the sensor sees now, before its own scale and offset.
    explicit SensorModel(std::function<double()> rawLux, std::uint8_t address = 1);

    // The reply to one complete request frame; empty when the sensor stays silent.
    std::optional<QByteArray> handle(const QByteArray &request);

    std::uint8_t address() const { return m_address; }
    std::uint16_t holdingRegister(int index) const;

private:
    std::optional<QByteArray> answer(const QByteArray &request);
    std::optional<QByteArray> readRegisters(std::uint16_t start, std::uint16_t count) const;
    std::optional<QByteArray> writeRegister(const QByteArray &request, std::uint16_t reg,
                                            std::uint16_t value);
    QByteArray exception(std::uint8_t function, std::uint8_t code) const;
    std::uint16_t illuminance() const;

    std::function<double()> m_rawLux;
    std::uint8_t m_address;
    std::array<std::uint16_t, codec::kHoldingRegisters> m_registers;
};

} // namespace sim
