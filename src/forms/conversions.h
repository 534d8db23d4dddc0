#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace forms {

// How an operator's text becomes a number. The same acceptance test stands behind every
// conversion: the whole text, apart from surrounding blanks, is a plain decimal number
// (optional sign, digits, optional point and fraction, optional exponent), independent of
// the locale. The empty text and anything that overflows a double do not read as a number.
std::optional<double> readsAsNumber(const QString &text);

// The number cut toward negative infinity (2.9 gives 2, -0.5 gives -1).
std::optional<double> fieldValue(const QString &text);

// The field value as one byte; empty when not a number or outside 0 to 255.
std::optional<std::uint8_t> fieldByte(const QString &text);

// The number rounded half to even (2.5 gives 2, 3.5 gives 4) as one byte.
std::optional<std::uint8_t> roundedByte(const QString &text);

// Half-to-even rounding of a double, as the timer period and the parameter values use it.
double roundHalfEven(double value);

// A whole number as a byte, when it is one.
std::optional<std::uint8_t> asByte(double wholeNumber);

// The register value of parameter row 0 to 4 for its text, computed in single precision:
// range test, x 10000 for the scale factor (row 0), negative values shifted by 65536, rounded
// half to even. Empty when the text is refused.
std::optional<std::uint16_t> parameterRegisterValue(int row, const QString &text);

} // namespace forms
