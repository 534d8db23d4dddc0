#include "transactions/transactions.h"

#include "codec/hex_text.h"
#include "transactions/reply_decoding.h"

#include <limits>

namespace transactions {

namespace {
// The window has four value boxes; decoded values for positions beyond them are dropped.
constexpr long long kValueBoxes = 4;
} // namespace

// Counts every event of the component; a receive event's bytes are shown, and decoded when
// they check against the request last sent. Shows no message, ever.
void Transactions::onComm() {
    if (m_state.ReplyCount < std::numeric_limits<std::int32_t>::max())
        ++m_state.ReplyCount;
    m_display.showReplyCount(QString::number(m_state.ReplyCount));
    if (m_comm.CommEvent() == seriallink::comEventDeviceLost)
        portWentAway();
    if (m_comm.CommEvent() != seriallink::comEvReceive)
        return;
    takeReply(QByteArray());
}

// A device that went away with the port still open is only counted. Once the port has closed
// the awaited reply can no longer come: the exchange ends now, not when the reply time runs
// out, and the requests after it say why they find the port closed.
void Transactions::portWentAway() {
    if (seriallink::readsTrue(m_comm.PortOpen()))
        return;
    m_portLost = true;
    if (m_awaitingReply)
        endExchange({Outcome::PortLost}, true);
}

// A request that found the port closed sent nothing; its exchange ends here, with the reason.
void Transactions::endClosedPortRequest() {
    m_display.showOutcome({m_portLost ? Outcome::PortLost : Outcome::PortNotOpen});
}

// An exception reply is shorter than any reply the receive threshold waits for: it is taken as
// soon as it is whole.
void Transactions::onInputArrived() {
    if (!m_awaitingReply)
        return;
    const auto arrived = m_comm.PeekInput();
    if (!arrived || !isExceptionReply(*arrived, m_request))
        return;
    takeReply(*arrived);
}

// Takes what the buffer holds (ifUnreadable when the port gives nothing), empties it, shows
// it and judges it.
void Transactions::takeReply(const QByteArray &ifUnreadable) {
    const QByteArray reply = m_comm.Input().value_or(ifUnreadable);
    m_comm.setInBufferCount(0);
    m_display.showReceived(codec::dumpText(reply));
    judgeReply(reply);
}

void Transactions::judgeReply(const QByteArray &reply) {
    const Verdict verdict = checkReply(reply, m_request);
    if (verdict.outcome != Outcome::Good) {
        endExchange(verdict, true);
        return;
    }
    decodeReply(reply);
    m_awaitingReply = false;
    m_replyTimer.stop();
    m_display.raiseLamp(Lamp::Green);
    m_display.showOutcome(verdict);
}

// The bytes that did arrive stay in the buffer: should the rest still come and the whole
// check, it is decoded then.
void Transactions::replyTimedOut() {
    if (!m_awaitingReply)
        return;
    const QByteArray arrived = m_comm.PeekInput().value_or(QByteArray());
    if (!arrived.isEmpty())
        m_display.showReceived(codec::dumpText(arrived));
    endExchange({arrived.isEmpty() ? Outcome::NoReply : Outcome::TooShort}, true);
}

// The next request is about to go out: the light goes straight to that request's colour,
// the boxes and the tooltip tell that this exchange failed.
void Transactions::concludeUnanswered() {
    if (!m_awaitingReply)
        return;
    const QByteArray arrived = m_comm.PeekInput().value_or(QByteArray());
    endExchange({arrived.isEmpty() ? Outcome::Unanswered : Outcome::TooShort}, false);
}

// A failed exchange leaves the boxes its request would have renewed grey; bytes that fail
// after the exchange has ended change only the light and the reason.
void Transactions::endExchange(const Verdict &verdict, bool redLight) {
    if (m_awaitingReply)
        markStale(true);
    m_awaitingReply = false;
    m_replyTimer.stop();
    if (redLight)
        m_display.raiseLamp(Lamp::Red);
    m_display.showOutcome(verdict);
}

// The boxes a reply of the request last sent writes: for a data query the boxes of its value
// ordinals, which each good reply turns black.
void Transactions::markStale(bool stale) {
    switch (m_request.kind) {
    case kDataQuery:
        for (int ordinal = 0; ordinal < m_request.count && ordinal < kValueBoxes; ++ordinal)
            m_display.setStale(Box::Value, ordinal, stale);
        break;
    case kParameterRead:
        m_display.setStale(Box::Parameter, m_request.parameterRow, stale);
        break;
    case kAddress:
        m_display.setStale(Box::PresentAddress, 0, stale);
        break;
    default: // a write's echo renews no box
        break;
    }
}

// A value goes to the box of its position (value ordinal + start offset), while the colour
// goes to the box of its ordinal: with a start offset one box is written and another turns
// black.
void Transactions::decodeReply(const QByteArray &reply) {
    const ReplyView view = transactions::decodeReply(reply, m_request.kind, m_request.startOffset,
                                                     m_request.parameterRow);
    for (const ValueText &value : view.data.values) {
        if (value.boxPosition < kValueBoxes)
            m_display.showValue(static_cast<int>(value.boxPosition), value.text);
    }
    for (int ordinal : view.data.blackenedOrdinals) {
        if (ordinal < kValueBoxes)
            m_display.setStale(Box::Value, ordinal, false);
    }
    if (view.parameter) {
        m_display.showParameter(view.parameter->row, view.parameter->text);
        m_display.setStale(Box::Parameter, view.parameter->row, false);
    }
    if (view.address) {
        m_display.showAddress(*view.address);
        m_display.setStale(Box::PresentAddress, 0, false);
    }
}

} // namespace transactions
