#include "forms/conversions.h"

#include "codec/register_map.h"

#include <QStringView>
#include <cfenv>
#include <charconv>
#include <cmath>
#include <string_view>

namespace forms {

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

// The decimal exponent of the first significant digit of a plain decimal: 2 for "123", -3 for
// "0.001", 5 for "1e5". Only told apart here: past the largest double, or below the smallest.
long long leadingExponent(std::string_view digits) {
    long long position = 0;
    bool significant = false, afterPoint = false;
    std::size_t i = 0;
    for (; i < digits.size() && digits[i] != 'e' && digits[i] != 'E'; ++i) {
        if (digits[i] == '.') {
            afterPoint = true;
        } else if (!significant && digits[i] != '0') {
            significant = true;
            position += afterPoint ? -1 : 0;
        } else if (significant != afterPoint) {
            // A further whole digit moves it up; a zero between the point and the first
            // significant digit moves it down.
            position += significant ? 1 : -1;
        }
    }
    long long exponent = 0;
    if (i < digits.size()) {
        const bool negative = i + 1 < digits.size() && digits[i + 1] == '-';
        for (++i; i < digits.size(); ++i) {
            if (digits[i] >= '0' && digits[i] <= '9')
                exponent = std::min(exponent * 10 + (digits[i] - '0'), 1'000'000'000LL);
        }
        exponent = negative ? -exponent : exponent;
    }
    return position + exponent;
}

// The fields as polling fills them, a few ASCII digits and nothing else, read without the
// general path's copies: up to nine digits are a whole number a double holds exactly.
std::optional<double> shortWholeNumber(QStringView text) {
    constexpr qsizetype kMostDigits = 9;
    if (text.isEmpty() || text.size() > kMostDigits)
        return std::nullopt;
    long value = 0;
    for (const QChar c : text) {
        if (!isDigit(c))
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    return double(value);
}

} // namespace

// std::from_chars reads the same in every locale: strtod would take the user's decimal
// comma and read "1.5" as 1. A number too small for a double reads as zero, as strtod has it.
std::optional<double> readsAsNumber(const QString &text) {
    if (const auto whole = shortWholeNumber(text))
        return whole;
    const QString trimmed = text.trimmed();
    if (!isPlainDecimal(trimmed))
        return std::nullopt;
    const QByteArray latin = trimmed.toLatin1();
    std::string_view digits(latin.constData(), std::size_t(latin.size()));
    const bool negative = digits.front() == '-';
    if (digits.front() == '+' || negative)
        digits.remove_prefix(1);
    double value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error == std::errc::result_out_of_range && leadingExponent(digits) < 0)
        value = 0;
    else if (error != std::errc() || end != digits.data() + digits.size() || !std::isfinite(value))
        return std::nullopt;
    return negative ? -value : value;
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
constexpr float kRegisterSpan = 65536.0f;
// The factor a row travels by (the scale factor x 10000); 1 for a row the map lacks.
float scaleOf(int row) {
    return row >= 0 && row < codec::kParameterRows
               ? float(codec::kParameters[std::size_t(row)].scale)
               : 1.0f;
}
} // namespace

std::optional<std::uint16_t> parameterRegisterValue(int row, const QString &text) {
    const auto number = readsAsNumber(text);
    if (!number)
        return std::nullopt;
    float v = static_cast<float>(*number);
    if (v > kLargestValue || v < -kLargestValue)
        return std::nullopt;
    v = v * scaleOf(row);
    if (v < 0)
        v = v + kRegisterSpan;
    const double n = roundHalfEven(v);
    if (n < 0 || n > kLargestValue)
        return std::nullopt;
    return static_cast<std::uint16_t>(n);
}

} // namespace forms
