// The steps every request handler is built from.
#include "transactions/transactions.h"

#include "codec/line_timing.h"
#include "codec/requests.h"

namespace transactions {

Transactions::Transactions(const seriallink::LinkState &link, seriallink::SerialComponent &comm)
    : m_link(link), m_comm(comm) {
    m_timer.setObjectName(QStringLiteral("Timer2"));
    QObject::connect(&m_timer, &platform::PeriodicTimer::timeout, this, [this] { pollingTick(); });
    QObject::connect(&m_comm, &seriallink::SerialComponent::bytesArrived, &m_timer,
                     [this](const QByteArray &bytes) { onBytesArrived(bytes); });
    QObject::connect(&m_comm, &seriallink::SerialComponent::deviceLost, &m_timer,
                     [this] { onDeviceLost(); });
    QObject::connect(&m_comm, &seriallink::SerialComponent::opened, &m_timer,
                     [this] { onLineOpened(); });
    m_holdTimer.setSingleShot(true);
    m_holdTimer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_holdTimer, &QTimer::timeout, &m_holdTimer, [this] { sendWhenQuiet(); });
    QObject::connect(&m_comm, &seriallink::SerialComponent::openSettled, &m_holdTimer,
                     [this] { onOpenSettled(); });
}

Transactions::~Transactions() = default;

// Once anything listens to one of these it hears every emission from then on.
void Transactions::connectNotify(const QMetaMethod &signal) {
    m_heard.steps = m_heard.steps || signal == QMetaMethod::fromSignal(&Transactions::stepTaken);
    m_heard.lineEvents =
        m_heard.lineEvents || signal == QMetaMethod::fromSignal(&Transactions::lineEventsCounted);
    m_heard.bytes =
        m_heard.bytes || signal == QMetaMethod::fromSignal(&Transactions::bytesReceived);
    m_heard.clears =
        m_heard.clears || signal == QMetaMethod::fromSignal(&Transactions::receiveCleared);
    m_heard.frames =
        m_heard.frames || signal == QMetaMethod::fromSignal(&Transactions::requestFramed);
}

// Throws away whatever is left of an earlier reply. Each operation that fails is passed over.
// An earlier request still waiting for its reply is over from here.
void Transactions::receiveReset() {
    concludeUnanswered();
    m_comm.discardInput();
    m_framer.reset();
}

bool Transactions::portCheck() {
    if (seriallink::readsTrue(m_comm.PortOpen())) {
        m_portLost = false;
        if (m_heard.steps)
            Q_EMIT stepTaken(Step::PortFoundOpen);
        return true;
    }
    Q_EMIT receiveCleared();
    endClosedPortRequest();
    reportClosedPort();
    return false;
}

// Whoever shows the read tells the operator why, and whoever keeps the port's readiness
// clears it; the closed port's step follows once that is done.
void Transactions::reportClosedPort() {
    Q_EMIT readMetClosedPort(m_comm.failureDetail());
    Q_EMIT stepTaken(Step::PortFoundClosed);
}

std::chrono::microseconds Transactions::quietTime() const {
    using std::chrono::microseconds;
    constexpr int kCharacters = 4; // 3.5 required, and a margin for driver and adapter latency
    constexpr microseconds kFastLineQuiet{2000}; // 1.75 ms required above 19200 baud
    // From 19200 baud up (its character and any shorter one).
    const microseconds fastLineCharacter = codec::silenceCharacterTime(19200);
    const microseconds character = m_comm.characterTime();
    if (character <= microseconds::zero() || outrunsItsWire())
        return microseconds::zero();
    return character <= fastLineCharacter ? kFastLineQuiet : kCharacters * character;
}

// What the last reply told of the line holds only while the same kind of carrier is open: a
// serial port opened after a pseudo-terminal keeps its silences from the first request on.
bool Transactions::outrunsItsWire() const {
    return m_lineOutrunsWire && m_comm.mayHaveNoWire();
}

// From here on replies are read against this exchange. Its frame goes to the line once the
// line has been quiet long enough after the last byte sent or heard, at once where it has.
void Transactions::output(const Request &request) {
    // The one before lives on for one exchange more: its result may be what started this one.
    // The one before that has ended, and nothing holds it: it is renewed for this request, so
    // that a poll builds no object, timer or connection. Two take turns, and a reply timer
    // still belongs to its own exchange.
    std::swap(m_exchange, m_previous);
    if (m_exchange) {
        m_exchange->renew(request, m_replyTime);
    } else {
        m_exchange = std::make_unique<Exchange>(request, m_replyTime);
        // With several in flight, the one whose time ran out is the one judged.
        QObject::connect(m_exchange.get(), &Exchange::replyTimeOver, m_exchange.get(),
                         [this, exchange = m_exchange.get()] {
                             if (focusOn(*exchange))
                                 replyTimedOut();
                         });
    }
    m_foreign.reset();
    // A connection still being made: the request waits for it, and its reply time starts
    // when it goes out.
    if (m_comm.opening() || heldForSilence())
        return;
    send();
}

// While the line's silence after the last byte sent or heard is not over, the hold timer runs
// until it is, and the request waits.
bool Transactions::heldForSilence() {
    const auto due = m_lineBusyUntil + quietTime();
    const auto now = std::chrono::steady_clock::now();
    if (now >= due)
        return false;
    m_holdTimer.start(std::chrono::ceil<std::chrono::milliseconds>(due - now));
    return true;
}

// The held request: bytes heard meanwhile put its time off again; what they left in the
// buffer is no part of its reply.
void Transactions::sendWhenQuiet() {
    if (!m_exchange || m_exchange->state() != Exchange::State::Idle || heldForSilence())
        return;
    m_comm.discardInput();
    m_framer.reset();
    send();
}

// The open a held request waited for has ended: the request goes out, or ends as a request
// that found the port closed, with the reason.
void Transactions::onOpenSettled() {
    if (!m_exchange || m_exchange->state() != Exchange::State::Idle)
        return;
    if (seriallink::readsTrue(m_comm.PortOpen())) {
        sendWhenQuiet();
        return;
    }
    const RequestKind kind = m_exchange->request().kind;
    m_exchange->end();
    m_holdTimer.stop();
    endClosedPortRequest();
    // As each request meets a closed port: the reads say why, the others only take the step.
    if (kind == RequestKind::DataQuery || kind == RequestKind::ParameterRead)
        reportClosedPort();
    else
        Q_EMIT stepTaken(Step::PortFoundClosed);
}

void Transactions::send() {
    m_exchange->beginSending();
    const QByteArray bytes = bytesToSend(m_exchange->request().frame);
    m_comm.setOutput(bytes);
    // On a line that outruns its wire the frame is over as soon as it is handed over.
    const qsizetype onTheWire = outrunsItsWire() ? 0 : bytes.size();
    m_lineBusyUntil = std::chrono::steady_clock::now() + onTheWire * m_comm.characterTime();
    // The first byte is in once its own bits are, and an adapter may hold it a little.
    if (m_replyBound == ReplyBound::FirstByte)
        m_exchange->restartReplyTime(m_replyTime + onTheWire * m_comm.wireCharacterTime() +
                                     (1 + kAdapterCharacters) * m_comm.characterTime());
    // A port that closed while the frame went out has ended the exchange already.
    if (m_exchange->nowWaiting())
        Q_EMIT exchangeStarted(m_exchange->request());
}

// The start of the data query and the parameter read, after which every failure is passed
// over: the port check (false on a closed port) and the receive reset.
bool Transactions::beginRegisterRead(Requester by) {
    m_requester = by;
    if (!portCheck())
        return false;
    receiveReset();
    return true;
}

// The end of the data query and the parameter read: the framer waits for the reply's length
// (station, function, byte count, two bytes a register, two checksum bytes). Both requests
// empty the receive box before they send; nothing reads or shows the box in between, so it is
// emptied right after the frame is out, where it does not delay the request.
void Transactions::sendRegisterRead(Request request) {
    m_framer.awaitReplyTo(codec::toBytes(request.frame), request.replyLength);
    output(request);
    if (m_heard.clears)
        Q_EMIT receiveCleared();
    if (m_heard.frames)
        Q_EMIT requestFramed(request.frame);
}

// The start of the writes and the address requests.
void Transactions::beginWrite(Requester by) {
    m_requester = by;
    Q_EMIT receiveCleared();
    receiveReset();
}

// The send step of the writes and the address requests: the framer waits for the request's
// reply; a closed port sends nothing.
void Transactions::transmit(const Request &request) {
    Q_EMIT requestFramed(request.frame);
    m_framer.awaitReplyTo(codec::toBytes(request.frame), request.replyLength);
    if (seriallink::readsTrue(m_comm.PortOpen())) {
        m_portLost = false;
        Q_EMIT stepTaken(Step::WentOut);
        output(request);
    } else {
        Q_EMIT stepTaken(Step::PortFoundClosed);
        endClosedPortRequest();
    }
}

} // namespace transactions
