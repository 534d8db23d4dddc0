#include "transactions/transactions.h"

#include "transactions/conversions.h"
#include "transactions/messages.h"

#include <QLineEdit>
#include <QPlainTextEdit>

namespace transactions {

namespace {
constexpr double kShortestQuery = 1;
constexpr double kLongestQuery = 7;
} // namespace

// Every field is tested before any is converted; the first that is not a number is reported.
bool Transactions::validateQueryFields() {
    const std::pair<QLineEdit *, const QString *> fields[] = {
        {m_c.txtStationID, &messages::kStationFormat},
        {m_c.txtFunID, &messages::kFunctionFormat},
        {m_c.txtDataLength, &messages::kLengthFormat},
        {m_c.txtStartID, &messages::kStartFormat},
    };
    for (const auto &[field, message] : fields) {
        if (!readsAsNumber(field->text())) {
            m_messages.show(*message);
            return false;
        }
    }
    const double length = *fieldValue(m_c.txtDataLength->text());
    if (length < kShortestQuery || length > kLongestQuery) {
        m_messages.show(messages::kLengthRange);
        return false;
    }
    return true;
}

// From the port check on, a step that fails is passed over: a byte that does not convert
// (a station of 300, say) goes out as 0.
void Transactions::dataQuery() {
    m_state.CmdText.clear();
    if (!validateQueryFields())
        return;
    auto frame = beginRegisterRead();
    if (!frame)
        return;
    (*frame)[3] = fieldByte(m_c.txtStartID->text()).value_or(0);
    (*frame)[5] = fieldByte(m_c.txtDataLength->text()).value_or(0);
    sendRegisterRead(*frame, kDataQuery);
}

} // namespace transactions
