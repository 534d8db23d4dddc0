#pragma once

#include "transactions/exchange.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

// What a reply says, at its fixed byte positions. Pure: bytes in, values out, and never a byte
// the reply does not hold.
namespace transactions {

// "#0.00" and "#0.0000" of value / 100 and value / 10000, exact for whole values.
QString hundredths(std::uint16_t value);
QString tenThousandths(std::uint16_t value);

// A parameter row's register value as the operator reads it: the scale factor (row 0) in
// ten-thousandths, the other rows as whole numbers. The inverse of parameterRegisterValue().
QString parameterText(int row, std::uint16_t value);

// A read-registers answer: byte 2 is the byte count N, the values follow from byte 3 on, two
// bytes each, high-order first; as many as both N and the bytes received hold.
std::vector<std::uint16_t> registerValues(const QByteArray &reply);

// An address answer: byte 3 is the sensor's bus address.
std::optional<std::uint8_t> replyAddress(const QByteArray &reply);

// What the reply of a result says, by the kind of its request: the values of a register
// read, the address of an address request; a write's echo says nothing new.
void decodeReply(Result &result);

// A one-register read's reply that checks, from whichever station: [station, 03, 02, value,
// CRC]. Its station and value; what a scan makes of a reply that came after its exchange.
std::optional<std::pair<std::uint8_t, std::uint16_t>> oneRegisterReply(const QByteArray &bytes);

} // namespace transactions
