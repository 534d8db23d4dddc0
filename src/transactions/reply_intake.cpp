#include "transactions/transactions.h"

#include "codec/frame.h"
#include "codec/rtu_framer.h"
#include "transactions/reply_decoding.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace transactions {

namespace {
const Request kNothingSent{};
} // namespace

// What the line brings is framed here: taken at once where it cannot be the reply awaited
// (early bytes) or is a whole exception reply, else once the framer has the whole reply.
void Transactions::onBytesArrived(const QByteArray &bytes) {
    if (m_comm.framing() == seriallink::Framing::ModbusTcp) {
        onAdusArrived(bytes);
        return;
    }
    m_framer.append(bytes);
    onInputArrived();
    if (m_framer.replyWhole())
        onReplyWhole();
}

// A whole reply is counted, shown, and decoded when it checks against the request last sent.
// Tells the operator nothing, ever.
void Transactions::onReplyWhole() {
    if (echoStillComing())
        return;
    countLineEvent();
    takeReply();
}

// What a port that has closed held is gone with it.
void Transactions::onDeviceLost() {
    countLineEvent();
    if (!seriallink::readsTrue(m_comm.PortOpen())) {
        m_framer.reset();
        dropCutAdu();
    }
    portWentAway();
}

// A port just opened holds nothing and awaits nothing yet. Its carrier says how its bytes are
// framed: a Modbus TCP connection starts its transaction ids and its stream afresh.
void Transactions::onLineOpened() {
    m_framer.reset();
    switch (m_comm.framing()) {
    case seriallink::Framing::Rtu:
        m_framer.awaitAnyBytes();
        break;
    case seriallink::Framing::ModbusTcp:
        m_modbusTcp.restart();
        break;
    }
}

void Transactions::countLineEvent() {
    if (m_lineEvents < std::numeric_limits<std::int32_t>::max())
        ++m_lineEvents;
    if (m_heard.lineEvents)
        Q_EMIT lineEventsCounted(m_lineEvents);
}

// The echo of an address change is longer than the sensor's own reply: at its start, the
// reply waits for the rest of it and is not counted until it is whole.
bool Transactions::echoStillComing() {
    return awaitingReply() && m_framer.holdForLongerEcho();
}

// A device that went away with the port still open is only counted. Once the port has closed
// the awaited reply can no longer come: the exchange ends now, not when the reply time runs
// out, and the requests after it say why they find the port closed.
void Transactions::portWentAway() {
    if (seriallink::readsTrue(m_comm.PortOpen()))
        return;
    m_portLost = true;
    endParkedOnLostPort();
    if (!awaitingReply())
        return;
    Result result = closeExchange({Outcome::PortLost}, {});
    result.lineFailure = m_comm.failureDetail();
    Q_EMIT stepTaken(Step::Failed);
    Q_EMIT exchangeEnded(result);
}

// A request that found the port closed sent nothing; its exchange ends here, with the reason.
void Transactions::endClosedPortRequest() {
    Result result;
    result.verdict = {m_portLost ? Outcome::PortLost : Outcome::PortNotOpen};
    result.request.requester = m_requester;
    result.lineFailure = m_comm.failureDetail();
    Q_EMIT exchangeEnded(result);
}

// An exception reply is shorter than any reply the framer waits for: it is taken as soon as it
// is whole.
void Transactions::onInputArrived() {
    const auto now = std::chrono::steady_clock::now();
    m_lineBusyUntil = std::max(m_lineBusyUntil, now);
    if (!awaitingReply())
        return;
    m_exchange->noteReplyBegun(now);
    if (m_exchange->inFlight())
        noteLineSpeed();
    if (m_exchange->inFlight() && beganTooEarly()) {
        takeLate();
        return;
    }
    if (m_framer.exceptionWhole())
        takeReply();
}

// Takes everything the framer holds, shows it and judges it. Several frames that came
// together, from a gateway's stream, are judged one by one.
void Transactions::takeReply() {
    const QByteArray reply = m_framer.takeAll();
    m_comm.discardInput();
    showBytes(reply);
    // A single reply, nearly every one, is judged as it is, with no list built to hold it.
    if (codec::isOneWholeReply(reply)) {
        judgeReply(reply);
        return;
    }
    for (const QByteArray &frame : codec::framesIn(reply))
        judgeReply(frame);
}

void Transactions::showBytes(const QByteArray &bytes) {
    if (m_heard.bytes)
        Q_EMIT bytesReceived(bytes);
}

// Bytes are read against the exchange waiting for them. A frame that is not its reply leaves
// it waiting for its own (its reply may still come); should its time run out, that frame is
// what it ends with. Bytes that come once the exchange has ended are late: shown, never
// decoded, so a late reply can fill no box nor turn a failed exchange green.
void Transactions::judgeReply(const QByteArray &reply) {
    if (m_exchange && !m_exchange->inFlight()) {
        reportLate(reply);
        return;
    }
    const Verdict verdict = checkReply(reply, m_exchange ? m_exchange->request() : kNothingSent);
    if (awaitingReply() && isForeignFrame(verdict) && !collisionEndsIt(verdict)) {
        m_foreign = {verdict, reply};
        Q_EMIT foreignFrameHeard(verdict);
        return;
    }
    if (verdict.outcome != Outcome::Good) {
        endExchange(verdict, reply, true);
        return;
    }
    const Result result = closeExchange(verdict, reply);
    if (m_heard.steps)
        Q_EMIT stepTaken(Step::Answered);
    Q_EMIT exchangeEnded(result);
}

// Every sensor on the line answers the address read: a frame that does not check while it
// waits is their answers colliding. A single answer after it would be only one of several
// sensors, and its address would pass for the line's; the read ends on the collision.
bool Transactions::collisionEndsIt(const Verdict &verdict) const {
    return verdict.outcome == Outcome::BadChecksum &&
           m_exchange->request().kind == RequestKind::AddressRead;
}

// A pseudo-terminal may have a wire behind it (an adapter bridged by another program, a virtual
// line that times its bytes as a wire would) or none. Bytes that answer a request sooner than
// half the time its request and they would take on a wire at the line's rate crossed no wire:
// until a reply takes a wire's time again, no silence is kept there, since nothing on that
// line could notice one.
void Transactions::noteLineSpeed() {
    if (!m_comm.mayHaveNoWire()) {
        m_lineOutrunsWire = false;
        return;
    }
    const qsizetype characters =
        static_cast<qsizetype>(codec::kRequestLength) + m_framer.pending().size();
    const auto wireTime = characters * m_comm.characterTime() / 2;
    const auto now = std::chrono::steady_clock::now();
    m_lineOutrunsWire = now < m_exchange->sentAt() + wireTime;
    if (m_lineOutrunsWire)
        m_lineBusyUntil = now; // the request's own time on a wire never was
}

// On a line with wire timing a reply cannot begin before the request has left the wire: its
// bytes at the line's real character size, counted from when the frame was handed over (an
// adapter's buffering only makes a reply later, never sooner). Bytes that come sooner were on
// their way before it (a late reply of the exchange before, say) and are not its answer;
// bytes after it are, however prompt the slave. The silence is a rule for whoever talks next,
// not a time the answer must wait.
bool Transactions::beganTooEarly() const {
    if (!m_comm.hasWireTiming())
        return false;
    const auto requestOnTheWire =
        static_cast<int>(codec::kRequestLength) * m_comm.wireCharacterTime();
    return std::chrono::steady_clock::now() < m_exchange->sentAt() + requestOnTheWire;
}

void Transactions::takeLate() {
    const QByteArray bytes = m_framer.takeAll();
    m_comm.discardInput();
    showBytes(bytes);
    reportLate(bytes);
}

// Late bytes end nothing: neither the exchange they came after nor a request held for the
// line's silence, whose step stays as it is.
void Transactions::reportLate(const QByteArray &reply) {
    Result result;
    result.verdict = {Outcome::Late};
    result.reply = reply;
    result.request = m_exchange->request();
    if (m_exchange->state() == Exchange::State::Ended)
        Q_EMIT stepTaken(Step::Failed);
    Q_EMIT exchangeEnded(result);
}

// The bytes that did arrive stay in the framer: should the rest still come, the whole is shown
// then, as late.
void Transactions::replyTimedOut() {
    if (!m_exchange || !m_exchange->inFlight())
        return;
    const QByteArray arrived = arrivedSoFar();
    if (restOfReplyAllowed(arrived))
        return;
    if (!arrived.isEmpty())
        showBytes(arrived);
    if (arrived.isEmpty() && m_foreign) {
        const auto [verdict, frame] = *std::exchange(m_foreign, std::nullopt);
        endExchange(verdict, frame, true);
        return;
    }
    // A silent line's verdict carries the reply time it waited, so that its reason says it.
    const int waitedMs = int(m_exchange->replyTime().count());
    endExchange(arrived.isEmpty() ? Verdict{Outcome::NoReply, waitedMs}
                                  : Verdict{Outcome::TooShort},
                arrived, true);
}

// Where the reply time bounds only the first byte, a reply that has begun gets the rest of its
// wire time, and a silence's worth for an adapter's latency, once.
bool Transactions::restOfReplyAllowed(const QByteArray &arrived) {
    if (m_replyBound != ReplyBound::FirstByte || arrived.isEmpty())
        return false;
    const qsizetype rest =
        std::max<qsizetype>(0, m_exchange->request().replyLength - arrived.size());
    return m_exchange->allowTheRest((rest + kAdapterCharacters) * m_comm.characterTime());
}

// The next request is about to go out: no failed step, that request's own steps follow; the
// result tells that this exchange failed.
void Transactions::concludeUnanswered() {
    if (!awaitingReply() || parkInFlight())
        return;
    const QByteArray arrived = arrivedSoFar();
    endExchange({arrived.isEmpty() ? Outcome::Unanswered : Outcome::TooShort}, arrived, false);
}

// Bytes that fail after the exchange has ended change only the step shown and the reason.
void Transactions::endExchange(const Verdict &verdict, const QByteArray &reply, bool failedStep) {
    const Result result = closeExchange(verdict, reply);
    if (failedStep)
        Q_EMIT stepTaken(Step::Failed);
    Q_EMIT exchangeEnded(result);
}

// Ends the exchange in flight, if any, with this verdict, and gives its result; a good reply's
// values decoded.
Result Transactions::closeExchange(const Verdict &verdict, const QByteArray &reply) {
    Result result;
    result.verdict = verdict;
    result.reply = reply;
    if (!m_exchange)
        return result;
    result.request = m_exchange->request();
    result.wasWaiting = m_exchange->inFlight();
    if (result.wasWaiting && !reply.isEmpty()) {
        m_exchange->noteReplyBegun(std::chrono::steady_clock::now());
        result.responseTime = m_exchange->responseTime();
    }
    m_exchange->end();
    m_holdTimer.stop();
    if (result.good() && result.wasWaiting)
        decodeReply(result);
    return result;
}

} // namespace transactions
