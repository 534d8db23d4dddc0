#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <span>

namespace codec {

// Two uppercase hexadecimal digits, high nibble first: 0x0A is "0A".
QString FormatHex(std::uint8_t bb);

// Text of a sent frame: each hex pair FOLLOWED by one blank ("01 03 ... 0A ").
QString echoText(std::span<const std::uint8_t> frame);

// Text of a received reply: each hex pair PRECEDED by one blank (" 01 03 ... 9B").
QString dumpText(const QByteArray &reply);

} // namespace codec
