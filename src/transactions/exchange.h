#pragma once

#include "codec/frame.h"
#include "codec/mbap.h"
#include "transactions/requests.h"

#include <QByteArray>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

namespace transactions {

enum class RequestKind {
    None, // nothing sent yet: bytes then have nothing to be read against
    DataQuery,
    ParameterRead,
    ParameterWrite,
    AddressRead,
    AddressChange,
};

// One request as it went out: what its reply is checked and decoded against.
struct Request {
    RequestKind kind = RequestKind::None;
    codec::Frame frame{};
    std::uint8_t station = 0;
    std::uint8_t function = 0;
    std::uint16_t reg = 0;
    std::uint16_t count = 0; // the register count of a read, the value of a write
    int parameterRow = -1;   // the row of a parameter read or write, 0 to 4
    int replyLength = 0;     // the length of its whole reply
    // The station its reply comes from: the request's own, except for the address change,
    // which the sensor answers from the new address.
    std::uint8_t replyStation = 0;
    Requester requester = Requester::Operator;
    // A data query's start before it was narrowed to a byte: where its values are placed.
    double startAsGiven = 0;

    static Request of(RequestKind kind, const codec::Frame &frame, int parameterRow = -1);
};

enum class Outcome {
    Good,
    BadChecksum,
    OtherStation,
    OtherFunction,
    Exception, // detail: the exception code
    TooShort,
    WrongLength,
    WrongByteCount, // detail: the byte count a register read's reply named
    EchoMismatch,   // detail: the value the echo of a write carried
    OtherAddress,   // detail: the address an address change's reply named
    NoReply,        // nothing complete within the reply time
    Unanswered,     // nothing complete when the next request went out
    Unasked,        // bytes with no request sent to read them against
    Late,           // bytes after their exchange had ended: shown, never decoded
    PortNotOpen,    // the request found the port closed and sent nothing
    PortLost,       // the device went away: the port closed under the request; detail
                    // kReopening while polling waits for it to come back
    // A Modbus TCP gateway's reply that the MBAP header fails, or the gateway's own exception.
    ForeignTransaction, // detail: a transaction id never sent on this connection
    NotModbusTcp,       // detail: the protocol id, other than 0
    MbapLength,         // detail: the length field, which the bytes or the PDU belie
    OtherUnit,          // detail: the unit id of a reply to another unit
    GatewayNoPath,      // exception 0x0A; detail: the station the gateway could not reach
    GatewayNoAnswer,    // exception 0x0B; detail: the station that did not answer it
    GatewayRefused,     // an exception to the address read, which is not standard Modbus;
                        // detail: the exception code
};

// The detail of a PortLost verdict of a poll while the device is being opened again.
inline constexpr int kReopening = 1;

struct Verdict {
    Outcome outcome = Outcome::Good;
    int detail = 0; // the station, function or exception code the reply carried
};

struct Result;
// A poll while the port is lost and being opened again: nothing went out, but the poll failed
// as surely as one that got no reply.
bool isLostPoll(const Result &result);

// How an exchange ended: the verdict, the bytes received and, for a reply that checks, what
// it says. A front end paints or prints it; nothing in it is text for a window. A request that
// found the port closed has no kind, but names its requester.
struct Result {
    Request request;
    Verdict verdict;
    QByteArray reply;
    std::vector<std::uint16_t> registers; // a register read's values, in register order
    std::optional<std::uint8_t> address;  // an address reply's address
    // The exchange was waiting for this when it came. Bytes judged after their exchange ended,
    // and a request that found the port closed, end no waiting exchange.
    bool wasWaiting = false;
    // From the request leaving to the first byte of its reply (a reply that came whole in one
    // read, as from a gateway, to its arrival); empty when nothing came while it waited.
    std::optional<std::chrono::microseconds> responseTime;
    // For a port found closed or lost: the device and why, as the line tells it.
    QString lineFailure;

    bool good() const { return verdict.outcome == Outcome::Good; }
};

// One request in flight, from the moment its frame is handed to the line until its result:
// Idle (built), Sending (handed over, the reply time running), Waiting (out, its reply due),
// Ended. The reply timer is the exchange's own, so a timeout can only end the exchange that
// started it, and only while it waits.
class Exchange final : public QObject {
    Q_OBJECT
public:
    enum class State { Idle, Sending, Waiting, Ended };

    Exchange(Request request, std::chrono::milliseconds replyTime);

    // The same object, its timer and connections for a new request, built again: Idle, the
    // reply time not running. Only an exchange that nothing waits on any more is renewed.
    void renew(const Request &request, std::chrono::milliseconds replyTime);

    const Request &request() const { return m_request; }
    State state() const { return m_state; }
    // Sending or Waiting: a reply is due.
    bool inFlight() const { return m_state == State::Sending || m_state == State::Waiting; }
    std::chrono::milliseconds replyTime() const { return m_replyTime; }
    // When the frame was handed over; the reply time counts from there.
    std::chrono::steady_clock::time_point sentAt() const { return m_sentAt; }
    // Bytes came for it: the first time counts as its reply's first byte, while it is in flight.
    void noteReplyBegun(std::chrono::steady_clock::time_point at) {
        if (inFlight() && !m_replyBegunAt)
            m_replyBegunAt = at;
    }
    // From sentAt() to the reply's first byte, if any came while it was in flight.
    std::optional<std::chrono::microseconds> responseTime() const;

    void beginSending();
    // The reply time runs out this long from now instead.
    void restartReplyTime(std::chrono::nanoseconds fromNow);
    // Gives a reply that has begun this long from now to complete, once an exchange; false
    // when it had that already.
    bool allowTheRest(std::chrono::nanoseconds fromNow);
    // The frame is out; false when the exchange ended while it went (the device went away).
    bool nowWaiting();
    void end();
    // On a Modbus TCP connection: the transaction id and unit its request went out with, by
    // which its reply is told from the others in flight and checked.
    void setSentAs(const codec::InFlight &sentAs) { m_sentAs = sentAs; }
    const std::optional<codec::InFlight> &sentAs() const { return m_sentAs; }

Q_SIGNALS:
    // The reply time ran out while the exchange was in flight.
    void replyTimeOver();

private:
    Request m_request;
    std::chrono::milliseconds m_replyTime;
    std::chrono::steady_clock::time_point m_sentAt;
    State m_state = State::Idle;
    bool m_restAllowed = false;
    std::optional<codec::InFlight> m_sentAs;
    std::optional<std::chrono::steady_clock::time_point> m_replyBegunAt;
    QTimer m_replyTimer;
};

} // namespace transactions
