#include "transactions/exchange.h"

namespace transactions {

namespace {

// The length of the whole reply to a request: a register read's [station, function, byte
// count, two bytes a register, CRC], a write's echo of the whole request, and the address
// requests' [station, function, 01, address, CRC].
int replyLengthOf(RequestKind kind, const codec::Frame &frame) {
    switch (kind) {
    case RequestKind::DataQuery:
    case RequestKind::ParameterRead:
        return 2 * frame[codec::kValueLowByte] + 5;
    case RequestKind::ParameterWrite:
        return static_cast<int>(codec::kRequestLength);
    case RequestKind::AddressRead:
    case RequestKind::AddressChange:
        return 6;
    case RequestKind::None:
        break;
    }
    return 0;
}

} // namespace

bool isLostPoll(const Result &result) {
    return result.verdict.outcome == Outcome::PortLost && result.verdict.detail == kReopening &&
           result.request.kind != RequestKind::None;
}

Request Request::of(RequestKind kind, const codec::Frame &frame, int parameterRow) {
    Request request;
    request.kind = kind;
    request.frame = frame;
    request.station = frame[codec::kStationByte];
    request.function = frame[codec::kFunctionByte];
    request.reg = static_cast<std::uint16_t>(frame[codec::kRegisterHighByte] << 8 |
                                             frame[codec::kRegisterLowByte]);
    request.count =
        static_cast<std::uint16_t>(frame[codec::kValueHighByte] << 8 | frame[codec::kValueLowByte]);
    request.parameterRow = parameterRow;
    request.replyLength = replyLengthOf(kind, frame);
    request.replyStation =
        kind == RequestKind::AddressChange ? frame[codec::kValueLowByte] : request.station;
    return request;
}

Exchange::Exchange(Request request, std::chrono::milliseconds replyTime)
    : m_request(request), m_replyTime(replyTime) {
    m_replyTimer.setSingleShot(true);
    // A coarse timer may end the reply time 5 % early or late: a reply at 955 ms refused, one
    // at 1045 ms taken.
    m_replyTimer.setTimerType(Qt::PreciseTimer);
    m_replyTimer.setInterval(replyTime);
    connect(&m_replyTimer, &QTimer::timeout, this, [this] {
        if (inFlight())
            Q_EMIT replyTimeOver();
    });
}

void Exchange::renew(const Request &request, std::chrono::milliseconds replyTime) {
    m_replyTimer.stop();
    m_request = request;
    m_replyTime = replyTime;
    m_replyTimer.setInterval(replyTime);
    m_sentAt = {};
    m_state = State::Idle;
    m_restAllowed = false;
    m_sentAs.reset();
    m_replyBegunAt.reset();
}

std::optional<std::chrono::microseconds> Exchange::responseTime() const {
    if (!m_replyBegunAt)
        return std::nullopt;
    return std::chrono::duration_cast<std::chrono::microseconds>(*m_replyBegunAt - m_sentAt);
}

void Exchange::beginSending() {
    m_state = State::Sending;
    m_sentAt = std::chrono::steady_clock::now();
    m_replyTimer.start();
}

void Exchange::restartReplyTime(std::chrono::nanoseconds fromNow) {
    m_replyTimer.start(std::chrono::ceil<std::chrono::milliseconds>(fromNow));
}

bool Exchange::allowTheRest(std::chrono::nanoseconds fromNow) {
    if (m_restAllowed || !inFlight())
        return false;
    m_restAllowed = true;
    restartReplyTime(fromNow);
    return true;
}

bool Exchange::nowWaiting() {
    if (m_state != State::Sending)
        return false;
    m_state = State::Waiting;
    return true;
}

void Exchange::end() {
    m_state = State::Ended;
    m_replyTimer.stop();
}

} // namespace transactions
