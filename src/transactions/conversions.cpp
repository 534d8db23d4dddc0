#include "transactions/conversions.h"

#include <QStringView>
#include <cfenv>
#include <cmath>
#include <cstdlib>

namespace transactions {

namespace {

bool isDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

// Skips the ASCII digits from i on; how many there were.
qsizetype skipDigits(QStringView text, qsizetype &i) {
    const qsizetype from = i;
    while (i < text.size() && isDigit(text[i]))
        ++i;
    return i - from;
}

void skipSign(QStringView text, qsizetype &i) {
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        ++i;
}

// [+-] digits [. digits] or [+-] . digits, then an optional exponent, and nothing else. A
// hand-written scan: every polling tick reads several fields, and a regular expression match
// costs more than the rest of the tick's conversions together.
bool isPlainDecimal(QStringView text) {
    qsizetype i = 0;
    skipSign(text, i);
    const qsizetype whole = skipDigits(text, i);
    qsizetype fraction = 0;
    if (i < text.size() && text[i] == u'.') {
        ++i;
        fraction = skipDigits(text, i);
    }
    if (whole == 0 && fraction == 0)
        return false;
    if (i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
        ++i;
        skipSign(text, i);
        if (skipDigits(text, i) == 0)
            return false;
    }
    return i == text.size();
}

} // namespace

std::optional<double> readsAsNumber(const QString &text) {
    const QString trimmed = text.trimmed();
    if (!isPlainDecimal(trimmed))
        return std::nullopt;
    const QByteArray latin = trimmed.toLatin1();
    const double value = std::strtod(latin.constData(), nullptr);
    if (!std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<double> fieldValue(const QString &text) {
    const auto number = readsAsNumber(text);
    if (!number)
        return std::nullopt;
    return std::floor(*number);
}

std::optional<std::uint8_t> asByte(double wholeNumber) {
    if (wholeNumber < 0 || wholeNumber > 255)
        return std::nullopt;
    return static_cast<std::uint8_t>(wholeNumber);
}

std::optional<std::uint8_t> fieldByte(const QString &text) {
    const auto value = fieldValue(text);
    return value ? asByte(*value) : std::nullopt;
}

double roundHalfEven(double value) {
    // nearbyint follows the current rounding mode, which is round-to-nearest-even unless
    // someone changed it; make sure of it for this call.
    const int saved = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double rounded = std::nearbyint(value);
    std::fesetround(saved);
    return rounded;
}

std::optional<std::uint8_t> roundedByte(const QString &text) {
    const auto number = readsAsNumber(text);
    return number ? asByte(roundHalfEven(*number)) : std::nullopt;
}

namespace {
constexpr float kLargestValue = 65535.0f;
constexpr float kScaleFactorUnits = 10000.0f; // row 0 travels as value x 10000
constexpr float kRegisterSpan = 65536.0f;
} // namespace

std::optional<std::uint16_t> parameterRegisterValue(int row, const QString &text) {
    const auto number = readsAsNumber(text);
    if (!number)
        return std::nullopt;
    float v = static_cast<float>(*number);
    if (v > kLargestValue || v < -kLargestValue)
        return std::nullopt;
    if (row == 0)
        v = v * kScaleFactorUnits;
    if (v < 0)
        v = v + kRegisterSpan;
    const double n = roundHalfEven(v);
    if (n < 0 || n > kLargestValue)
        return std::nullopt;
    return static_cast<std::uint16_t>(n);
}

} // namespace transactions
