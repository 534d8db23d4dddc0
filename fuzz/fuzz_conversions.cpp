// Any operator text: every conversion accepts exactly the texts that read as a number, and
// the results keep their ranges.
#include "forms/conversions.h"
#include "fuzz_check.h"

#include <QRegularExpression>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace forms;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const auto number = readsAsNumber(text);
    // The scan accepts exactly what this pattern describes (finite values only).
    static const QRegularExpression plainDecimal(
        QStringLiteral(R"(\A[+-]?([0-9]+\.?[0-9]*|\.[0-9]+)([eE][+-]?[0-9]+)?\z)"));
    if (number)
        FUZZ_CHECK(plainDecimal.match(text.trimmed()).hasMatch());
    else if (plainDecimal.match(text.trimmed()).hasMatch())
        FUZZ_CHECK(!std::isfinite(std::strtod(text.trimmed().toLatin1().constData(), nullptr)));
    const auto value = fieldValue(text);
    const auto byte = fieldByte(text);
    const auto rounded = roundedByte(text);
    FUZZ_CHECK(number.has_value() == value.has_value());
    if (!number) {
        FUZZ_CHECK(!byte && !rounded);
        return 0;
    }
    FUZZ_CHECK(std::isfinite(*number));
    FUZZ_CHECK(*value <= *number && *number - *value <= 1); // -1e-99 cuts to -1
    FUZZ_CHECK(byte.has_value() == (*value >= 0 && *value <= 255));
    if (byte)
        FUZZ_CHECK(*byte == *value);
    const double nearest = roundHalfEven(*number);
    FUZZ_CHECK(std::fabs(nearest - *number) <= 0.5);
    FUZZ_CHECK(rounded.has_value() == (nearest >= 0 && nearest <= 255));
    return 0;
}
