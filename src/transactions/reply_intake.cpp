#include "transactions/transactions.h"

#include "codec/hex_text.h"
#include "transactions/reply_decoding.h"

#include <limits>

namespace transactions {

namespace {
// The window has four value boxes; decoded values for positions beyond them are dropped.
constexpr long long kValueBoxes = 4;
} // namespace

// Counts every event of the component; a receive event's bytes are shown, decoded by the
// kind of the last request sent, and turn the light green. Shows no message, ever.
void Transactions::onComm() {
    if (m_state.ReplyCount < std::numeric_limits<std::int32_t>::max())
        ++m_state.ReplyCount;
    m_display.showReplyCount(QString::number(m_state.ReplyCount));
    if (m_comm.CommEvent() != seriallink::comEvReceive)
        return;
    const QByteArray reply = m_comm.Input().value_or(QByteArray());
    m_comm.setInBufferCount(0);
    m_display.showReceived(codec::dumpText(reply));
    decodeReply(reply);
    m_display.raiseLamp(Lamp::Green);
}

// A value goes to the box of its position (value ordinal + start offset), while the colour
// goes to the box of its ordinal: with a start offset one box is written and another turns
// black.
void Transactions::decodeReply(const QByteArray &reply) {
    const ReplyView view = transactions::decodeReply(reply, m_state.CmdKind, m_request.startOffset,
                                                     m_state.ParamIndex);
    for (const ValueText &value : view.data.values) {
        if (value.boxPosition < kValueBoxes)
            m_display.showValue(static_cast<int>(value.boxPosition), value.text);
    }
    for (int ordinal : view.data.blackenedOrdinals) {
        if (ordinal < kValueBoxes)
            m_display.blackenValue(ordinal);
    }
    if (view.parameter)
        m_display.showParameter(view.parameter->row, view.parameter->text);
    if (view.address)
        m_display.showAddress(*view.address);
}

} // namespace transactions
