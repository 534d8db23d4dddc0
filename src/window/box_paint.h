#pragma once

#include "transactions/exchange.h"

#include <QString>
#include <optional>
#include <utility>
#include <vector>

// What a result changes in the window's boxes. Pure and widget-free: the window applies it to
// its controls, and the engine's tests to their record of them.
namespace window {

// The window has four value boxes (0 to 3) and five parameter boxes (0 to 4).
inline constexpr int kValueBoxes = 4;
inline constexpr int kParameterBoxes = 5;

enum class BoxGroup { Value, Parameter, PresentAddress };

struct BoxRef {
    BoxGroup group;
    int index;
    bool operator==(const BoxRef &) const = default;
};

struct BoxPaint {
    std::vector<std::pair<int, QString>> values;      // value box and its text
    std::optional<std::pair<int, QString>> parameter; // parameter box and its text
    std::optional<QString> address; // into the present-address box and the station field
    std::vector<BoxRef> black;      // renewed: their text is current
    std::vector<BoxRef> grey;       // should have been renewed and were not: their text is old
};

// Where the values of a data-query reply start among the value boxes, by the start field:
// 0 for 0 or text that is not a number, else 2 x (start - 1) of the field value.
double startOffset(const QString &startText);
double startOffset(double start);

// A good result writes its values: a data query's register k into the value box at position
// k + start offset (positions 0 and 6 as whole numbers, 2 in ten-thousandths, 1 and 3 to 5 in
// hundredths; only 0 to 3 are boxes), while the colour goes to the box of its ordinal k; a
// parameter read's value into its row; an address into the address boxes. A failed exchange
// greys the boxes its request would have renewed; bytes that fail after their exchange ended
// change no box.
BoxPaint boxPaint(const transactions::Result &result, const QString &startText);
// The same by the start its request was made with.
BoxPaint boxPaint(const transactions::Result &result);

} // namespace window
