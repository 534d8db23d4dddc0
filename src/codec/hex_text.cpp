#include "codec/hex_text.h"

namespace codec {

namespace {
constexpr char kDigits[] = "0123456789ABCDEF";

QChar *putHex(QChar *at, std::uint8_t bb) {
    at[0] = QLatin1Char(kDigits[bb >> 4]);
    at[1] = QLatin1Char(kDigits[bb & 0x0F]);
    return at + 2;
}
} // namespace

QString FormatHex(std::uint8_t bb) {
    const QChar pair[2] = {QLatin1Char(kDigits[bb >> 4]), QLatin1Char(kDigits[bb & 0x0F])};
    return QString(pair, 2);
}

// Both texts are written in place into a string of their final size: built pair by pair, each
// pair was a string of its own and each append a call, thousands of instructions for a reply
// the window shows as it arrives.
QString echoText(std::span<const std::uint8_t> frame) {
    QString text(static_cast<qsizetype>(frame.size()) * 3, Qt::Uninitialized);
    QChar *at = text.data();
    for (std::uint8_t b : frame) {
        at = putHex(at, b);
        *at++ = QLatin1Char(' ');
    }
    return text;
}

QString dumpText(const QByteArray &reply) {
    QString text(reply.size() * 3, Qt::Uninitialized);
    QChar *at = text.data();
    for (char c : reply) {
        *at++ = QLatin1Char(' ');
        at = putHex(at, static_cast<std::uint8_t>(c));
    }
    return text;
}

} // namespace codec
