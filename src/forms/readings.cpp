/*
 * Turns the texts of form fields into typed requests, or into a Refusal with the message to show.
 * Functions that can refuse test in a fixed order and return at the first failure, so one message
 * comes out even when several fields are wrong. queryAsTheyStand and parameterRead never refuse
 * and carry on past a failed conversion. pollOf joins both ways: it tries dataQuery and falls back
 * on queryAsTheyStand.
 */
#include "forms/readings.h"

#include "forms/conversions.h"
#include "forms/messages.h"

#include <cmath>

namespace forms {

namespace {
constexpr double kShortestQuery = 1;
constexpr double kLongestQuery = 7;
constexpr double kHighestNewAddress = 35;
constexpr double kShortestPeriodMs = 50;
constexpr double kLongestPeriodMs = 60000;

Refusal refused(const QString &message) {
    return {messages::shown(message)};
}
} // namespace

transactions::RegisterRead queryAsTheyStand(const QueryFields &f) {
    transactions::RegisterRead query;
    query.station = fieldByte(f.station).value_or(0);
    query.function = roundedByte(f.function).value_or(0);
    query.start = fieldByte(f.start).value_or(0);
    query.count = fieldByte(f.length).value_or(0);
    query.startAsGiven = fieldValue(f.start).value_or(0);
    return query;
}

// Every field is tested before any is converted; the first that is not a number is refused.
Reading<transactions::RegisterRead> dataQuery(const QueryFields &f) {
    const std::pair<const QString *, const QString *> fields[] = {
        {&f.station, &messages::kStationFormat},
        {&f.function, &messages::kFunctionFormat},
        {&f.length, &messages::kLengthFormat},
        {&f.start, &messages::kStartFormat},
    };
    for (const auto &[text, message] : fields) {
        if (!readsAsNumber(*text))
            return refused(*message);
    }
    // The loop above has shown the length to be a number, which this dereference relies on. No
    // other field has a range here: a numeric station that does not convert to a byte goes out as
    // 0.
    const double length = *fieldValue(f.length);
    if (length < kShortestQuery || length > kLongestQuery)
        return refused(messages::kLengthRange);
    return queryAsTheyStand(f);
}

transactions::ParameterRead parameterRead(int row, const QueryFields &f) {
    transactions::ParameterRead read;
    read.station = fieldByte(f.station).value_or(0);
    read.function = roundedByte(f.function).value_or(0);
    if (const auto start = readsAsNumber(f.start))
        read.reg = asByte(std::floor(*start + row + 1)).value_or(0);
    read.row = row;
    return read;
}

Reading<transactions::ParameterWrite> parameterWrite(int row, const ParameterWriteFields &f) {
    // The value is tested before the station, so with both wrong the message is about the value.
    const auto value = parameterRegisterValue(row, f.value);
    if (!value)
        return refused(messages::kValueWrong);
    const auto station = fieldByte(f.station);
    if (!station)
        return refused(messages::kStationFormat);
    return transactions::ParameterWrite{*station, row, *value};
}

// The tests in their fixed order.
Reading<transactions::AddressChange> addressChange(const AddressChangeFields &f) {
    if (!readsAsNumber(f.present))
        return refused(messages::kOldAddressFormat);
    if (!readsAsNumber(f.target))
        return refused(messages::kNewAddressFormat);
    const double present = *fieldValue(f.present);
    const double target = *fieldValue(f.target);
    if (present == 0 || target == 0)
        return refused(messages::kAddressZero);
    // The new address alone has this limit: 40 can become 35, but 35 cannot become 40.
    if (target > kHighestNewAddress)
        return refused(messages::kAddressAbove35);
    const auto presentByte = asByte(present);
    const auto targetByte = asByte(target);
    // A present address beyond a byte or a negative new one cannot go into the frame.
    if (!presentByte || !targetByte)
        return refused(messages::kAddressZero);
    return transactions::AddressChange{*presentByte, *targetByte};
}

Reading<std::chrono::milliseconds> pollingPeriod(const QString &text) {
    const auto number = readsAsNumber(text);
    if (!number)
        return refused(messages::kPeriodFormat);
    // The range is tested on the floor, but the result is rounded from the number itself: 49.9
    // floors to 49 and is refused, while 51.5 passes and becomes 52.
    const double period = std::floor(*number);
    if (period < kShortestPeriodMs || period > kLongestPeriodMs)
        return refused(messages::kPeriodRange);
    return std::chrono::milliseconds(static_cast<long long>(roundHalfEven(*number)));
}

transactions::Poll pollOf(QueryFields &fields, QString &refusal) {
    // The "1" stays in the caller's fields after the call. A length of 9 is a number, so it is
    // left alone and dataQuery refuses it.
    if (!readsAsNumber(fields.length))
        fields.length = QStringLiteral("1");
    const auto query = dataQuery(fields);
    if (const auto *refused = std::get_if<Refusal>(&query)) {
        refusal = refused->message;
        return {queryAsTheyStand(fields), true};
    }
    // Cleared on success, so that the message of an earlier refused tick does not linger.
    refusal.clear();
    return {std::get<transactions::RegisterRead>(query), false};
}

} // namespace forms
