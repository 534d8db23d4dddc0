#include "transactions/transactions.h"

namespace transactions {

namespace {
constexpr long long kHighestPollCount = 65535;
} // namespace

void Transactions::showPollCount() {
    Q_EMIT pollsCounted(m_pollCount);
}

void Transactions::restartCounters() {
    m_pollCount = 1;
    showPollCount();
    m_lineEvents = 1;
    Q_EMIT lineEventsCounted(m_lineEvents);
}

void Transactions::startPolling(std::chrono::milliseconds period) {
    m_timer.setInterval(static_cast<int>(period.count()));
    m_timer.start();
}

void Transactions::stopPolling() {
    m_timer.stop();
}

// The device went away and is being opened again: the poll fails at once, without the closed
// port's report a read makes (its message would hold polling up until it was acknowledged).
// Its result names the query it could not send, so that the boxes it would have renewed turn
// grey and the records count the poll as failed.
void Transactions::pollLostPort(const RegisterRead &query) {
    Q_EMIT receiveCleared();
    Result result;
    result.request = dataQueryRequest(query, Requester::Operator);
    result.verdict = {Outcome::PortLost, kReopening};
    result.lineFailure = m_comm.failureDetail();
    Q_EMIT stepTaken(Step::Failed);
    Q_EMIT exchangeEnded(result);
}

void Transactions::pollingTick() {
    // The source gives nothing while a tick must pass (a box opened by an earlier tick is still
    // on screen: its nested event loop delivers our ticks, and a second must not stack on it).
    const std::optional<Poll> poll = m_pollSource ? m_pollSource() : std::nullopt;
    if (!poll)
        return;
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
        pollLostPort(poll->query);
        return;
    }
    ++m_pollCount;
    showPollCount();
    // A refused field would bring its refusal back at every tick, faster than the operator
    // can reach the field or "停止": it is told once and polling stops, as "停止" would.
    if (poll->refused) {
        Q_EMIT pollRefused();
        stopPolling();
        return;
    }
    readRegisters(poll->query, Requester::Operator);
}

} // namespace transactions
