#include "window/box_paint.h"

#include "forms/conversions.h"
#include "transactions/reply_decoding.h"

namespace window {

namespace {

// Only positions 0 to 3 are boxes: 0 as a whole number, 2 in ten-thousandths, 1 and 3 in
// hundredths. A position between two boxes (a start field that is not whole) shows nothing.
std::optional<QString> valueBoxText(double boxPosition, std::uint16_t value) {
    if (boxPosition == 0)
        return QString::number(value);
    if (boxPosition == 2)
        return transactions::tenThousandths(value);
    if (boxPosition == 1 || boxPosition == 3)
        return transactions::hundredths(value);
    return std::nullopt;
}

// The boxes a reply to this request renews: for a data query the boxes of its value
// ordinals, which each good reply turns black.
std::vector<BoxRef> renewedBy(const transactions::Request &request) {
    using transactions::RequestKind;
    switch (request.kind) {
    case RequestKind::DataQuery: {
        std::vector<BoxRef> boxes;
        for (int ordinal = 0; ordinal < request.count && ordinal < kValueBoxes; ++ordinal)
            boxes.push_back({BoxGroup::Value, ordinal});
        return boxes;
    }
    case RequestKind::ParameterRead:
        if (request.parameterRow < 0 || request.parameterRow >= kParameterBoxes)
            return {};
        return {{BoxGroup::Parameter, request.parameterRow}};
    case RequestKind::AddressRead:
    case RequestKind::AddressChange:
        return {{BoxGroup::PresentAddress, 0}};
    default: // a write's echo renews no box
        return {};
    }
}

void paintValues(const transactions::Result &result, double offset, BoxPaint &paint) {
    int ordinal = 0;
    for (std::uint16_t value : result.registers) {
        const double position = ordinal + offset;
        if (position < kValueBoxes) {
            if (auto text = valueBoxText(position, value))
                paint.values.emplace_back(static_cast<int>(position), *text);
        }
        if (ordinal < kValueBoxes)
            paint.black.push_back({BoxGroup::Value, ordinal});
        ++ordinal;
    }
}

BoxPaint boxPaintAt(const transactions::Result &result, double offset) {
    using transactions::RequestKind;
    BoxPaint paint;
    if (!result.good()) {
        if (result.wasWaiting || transactions::isLostPoll(result))
            paint.grey = renewedBy(result.request);
        return paint;
    }
    const int row = result.request.parameterRow;
    switch (result.request.kind) {
    case RequestKind::DataQuery:
        paintValues(result, offset, paint);
        break;
    case RequestKind::ParameterRead:
        if (!result.registers.empty() && row >= 0 && row < kParameterBoxes) {
            paint.parameter = {row, transactions::parameterText(row, result.registers.front())};
            paint.black.push_back({BoxGroup::Parameter, row});
        }
        break;
    case RequestKind::AddressRead:
    case RequestKind::AddressChange:
        if (result.address) {
            paint.address = QString::number(*result.address);
            paint.black.push_back({BoxGroup::PresentAddress, 0});
        }
        break;
    default: // a write's echo, or bytes before any request: shown, not decoded
        break;
    }
    return paint;
}

} // namespace

double startOffset(const QString &startText) {
    return startOffset(forms::fieldValue(startText).value_or(0));
}

double startOffset(double start) {
    return start == 0 ? 0 : 2 * (start - 1);
}

BoxPaint boxPaint(const transactions::Result &result, const QString &startText) {
    return boxPaintAt(result, startOffset(startText));
}

BoxPaint boxPaint(const transactions::Result &result) {
    return boxPaintAt(result, startOffset(result.request.startAsGiven));
}

} // namespace window
