#include "transactions/transactions.h"

#include "transactions/conversions.h"
#include "transactions/messages.h"

namespace transactions {

namespace {
constexpr double kShortestPeriodMs = 50;
constexpr double kLongestPeriodMs = 60000;
constexpr long long kHighestPollCount = 65535;
} // namespace

void Transactions::showPollCount() {
    m_display.showPollCount(m_pollCount);
}

// The counters restart even when the period is then refused.
void Transactions::startPolling(const QString &periodText) {
    m_pollCount = 1;
    showPollCount();
    m_lineEvents = 1;
    m_display.showLineEventCount(m_lineEvents);
    if (!readsAsNumber(periodText)) {
        m_display.tell(messages::shown(messages::kPeriodFormat));
        return;
    }
    const double period = *fieldValue(periodText);
    if (period < kShortestPeriodMs || period > kLongestPeriodMs) {
        m_display.tell(messages::shown(messages::kPeriodRange));
        return;
    }
    m_timer.setInterval(static_cast<int>(roundHalfEven(*readsAsNumber(periodText))));
    m_timer.start();
}

void Transactions::stopPolling() {
    m_timer.stop();
}

// The device went away and is being opened again: the poll says so on the light, without the
// message of a closed port, which would hold polling up until it was acknowledged. Its result
// names the query it could not send, so that the boxes it would have renewed turn grey and the
// records count the poll as failed.
void Transactions::pollLostPort(const QueryFields &fields) {
    m_display.showReceived({});
    Result result;
    result.request = dataQueryRequest(fields);
    result.verdict = {Outcome::PortLost, kReopening};
    result.lineFailure = m_comm.failureDetail();
    m_display.raiseLamp(Lamp::Red);
    m_display.exchangeEnded(result);
}

void Transactions::pollingTick(QueryFields fields) {
    // A box opened by an earlier tick (or anything else) is still on screen: its nested event
    // loop delivers our ticks, and a second box must not stack on the first.
    if (m_display.telling())
        return;
    if (!readsAsNumber(fields.length)) {
        fields.length = QStringLiteral("1");
        m_display.showDataLength(fields.length);
    }
    if (m_pollCount > kHighestPollCount) {
        m_pollCount = 0;
        showPollCount();
    }
    if (!m_link.PortReady)
        return;
    // One request in flight on the line, always: a tick that finds the last exchange still
    // waiting sends nothing, and is not made up later. A silent sensor is polled once per
    // reply time.
    if (awaitingReply())
        return;
    // The count is of requests sent: a poll in a gap sends none. An attempt to bring the line
    // back is still the gap: a poll does not wait for it (a gateway's connection may take
    // seconds to fail), and one that failed leaves the line lost, not merely closed.
    if (m_portLost && (!seriallink::readsTrue(m_comm.PortOpen()) || m_comm.opening())) {
        pollLostPort(fields);
        return;
    }
    ++m_pollCount;
    showPollCount();
    // A refused field would bring its message back at every tick, faster than the operator
    // can reach the field or "停止": it is shown once and polling stops, as "停止" would.
    if (!sendDataQuery(fields))
        stopPolling();
}

} // namespace transactions
