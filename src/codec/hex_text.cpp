#include "codec/hex_text.h"

namespace codec {

namespace {
constexpr char kDigits[] = "0123456789ABCDEF";
}

QString FormatHex(std::uint8_t bb) {
    const QChar pair[2] = {QLatin1Char(kDigits[bb >> 4]), QLatin1Char(kDigits[bb & 0x0F])};
    return QString(pair, 2);
}

QString echoText(std::span<const std::uint8_t> frame) {
    QString text;
    text.reserve(static_cast<qsizetype>(frame.size()) * 3);
    for (std::uint8_t b : frame)
        text += FormatHex(b) + QLatin1Char(' ');
    return text;
}

QString dumpText(const QByteArray &reply) {
    QString text;
    text.reserve(reply.size() * 3);
    for (char c : reply)
        text += QLatin1Char(' ') + FormatHex(static_cast<std::uint8_t>(c));
    return text;
}

} // namespace codec
