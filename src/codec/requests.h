#pragma once

#include "codec/frame.h"

#include <cstdint>

// The five requests the tool sends, each built whole, its checksum filled in.
namespace codec {

// Reads count registers from start with the given function code: the data query and the
// parameter read. Station, function, start and count are the operator's bytes as they are.
Frame registerReadFrame(std::uint8_t station, std::uint8_t function, std::uint8_t start,
                        std::uint8_t count);

// Writes the register value of parameter row 0 to 4 (register 0x0A01 + row) with function 6.
Frame parameterWriteFrame(std::uint8_t station, int row, std::uint16_t value);

// The sensor's own address read, which every sensor on the line answers.
Frame addressReadFrame();

// Gives the sensor at present the new address target.
Frame addressChangeFrame(std::uint8_t present, std::uint8_t target);

} // namespace codec
