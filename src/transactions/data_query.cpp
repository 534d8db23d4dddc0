#include "transactions/transactions.h"

#include "transactions/conversions.h"
#include "transactions/messages.h"

namespace transactions {

namespace {
constexpr double kShortestQuery = 1;
constexpr double kLongestQuery = 7;
} // namespace

// Every field is tested before any is converted; the first that is not a number is reported.
bool Transactions::validateQueryFields(const QueryFields &f) {
    const std::pair<const QString *, const QString *> fields[] = {
        {&f.station, &messages::kStationFormat},
        {&f.function, &messages::kFunctionFormat},
        {&f.length, &messages::kLengthFormat},
        {&f.start, &messages::kStartFormat},
    };
    for (const auto &[text, message] : fields) {
        if (!readsAsNumber(*text)) {
            m_display.tell(messages::shown(*message));
            return false;
        }
    }
    const double length = *fieldValue(f.length);
    if (length < kShortestQuery || length > kLongestQuery) {
        m_display.tell(messages::shown(messages::kLengthRange));
        return false;
    }
    return true;
}

void Transactions::dataQuery(const QueryFields &fields) {
    sendDataQuery(fields);
}

// False when a field was refused. From the port check on, a step that fails is passed over:
// a byte that does not convert (a station of 300, say) goes out as 0.
bool Transactions::sendDataQuery(const QueryFields &fields) {
    m_commandText.clear();
    if (!validateQueryFields(fields))
        return false;
    auto frame = beginRegisterRead(fields);
    if (!frame)
        return true;
    fillQueryRange(*frame, fields);
    sendRegisterRead(*frame, RequestKind::DataQuery, -1);
    return true;
}

// The start register and the register count of the query.
void Transactions::fillQueryRange(codec::Frame &frame, const QueryFields &fields) {
    frame[codec::kRegisterLowByte] = fieldByte(fields.start).value_or(0);
    frame[codec::kValueLowByte] = fieldByte(fields.length).value_or(0);
}

// The query a poll would have sent: what its result names, when the port is lost and nothing
// goes out.
Request Transactions::dataQueryRequest(const QueryFields &fields) {
    codec::Frame frame = registerReadFrame(fields);
    fillQueryRange(frame, fields);
    codec::fillChecksum(frame);
    return Request::of(RequestKind::DataQuery, frame);
}

} // namespace transactions
