#pragma once

#include "codec/rtu_framer.h"
#include "link/link_state.h"
#include "link/serial_component.h"
#include "transactions/display.h"
#include "transactions/exchange.h"
#include "transactions/fields.h"
#include "transactions/modbus_tcp_framing.h"
#include "transactions/periodic_timer.h"
#include "transactions/reply_checks.h"

#include <QTimer>
#include <chrono>
#include <memory>
#include <optional>
#include <utility>

namespace transactions {

// The engine: the five requests, the receive handler and cyclic polling, one exchange in
// flight at a time. It knows no widgets: each request takes the field texts it reads, and
// what it reports goes out through the Display, each exchange ending in one Result. It wires
// itself to the line it is given. Each call runs to its end and returns at once: a request
// hands its frame to the line and the reply comes back later. Nothing here waits.
class Transactions {
public:
    // How long a request waits for its whole reply before the exchange counts as failed.
    static constexpr std::chrono::milliseconds kReplyTime{1000};

    Transactions(seriallink::LinkState &link, Display &display, seriallink::SerialComponent &comm);
    ~Transactions();

    void dataQuery(const QueryFields &fields);
    // Parameter rows 0 to 4.
    void parameterRead(int row, const QueryFields &fields);
    void parameterWrite(int row, const ParameterWriteFields &fields);
    void addressRead();
    void addressChange(const AddressChangeFields &fields);
    void startPolling(const QString &periodText);
    void stopPolling();
    // A tick of the polling timer, with the query fields as they stand.
    void pollingTick(QueryFields fields);
    // The reply time of the exchange in flight ran out.
    void replyTimedOut();
    // How long the next exchanges wait for their whole reply (kReplyTime unless set).
    void setReplyTime(std::chrono::milliseconds time) { m_replyTime = time; }
    // What the reply time bounds: the whole reply (the default), or only its first byte,
    // counted from when the request has left the wire; a reply begun within it then gets the
    // rest of its own wire time. A scan's probes wait so for a slow sensor that has begun to
    // answer.
    enum class ReplyBound { WholeReply, FirstByte };
    void setReplyBound(ReplyBound bound) { m_replyBound = bound; }

    // True from the moment a request is handed to the line (held for the line's silence, or
    // out) until its exchange ends, well or not.
    bool awaitingReply() const {
        return m_exchange && m_exchange->state() != Exchange::State::Ended;
    }
    // The silence kept on the line before a request: about 4 character times, 2 ms above
    // 19200 baud; none on a carrier with no character timing, nor on a pseudo-terminal whose
    // last reply came sooner than a wire at its rate could have carried it.
    std::chrono::microseconds quietTime() const;
    // The exchange in flight, or the last one; null before the first request went out.
    const Exchange *exchange() const { return m_exchange.get(); }
    // Timer2: its ticks are for pollingTick().
    PeriodicTimer &pollingTimer() { return m_timer; }
    long long pollCount() const { return m_pollCount; }
    std::int32_t lineEventCount() const { return m_lineEvents; }
    // The reply counter starts again from here (the start of polling sets it to 1).
    void setLineEventCount(std::int32_t count) { m_lineEvents = count; }
    // What the line brought and the engine has not taken yet, and the reply it waits for.
    const codec::RtuFramer &framer() const { return m_framer; }

private:
    void onBytesArrived(const QByteArray &bytes);
    void onReplyWhole();
    void onDeviceLost();
    void onLineOpened();
    void countLineEvent();
    bool echoStillComing();
    bool validateQueryFields(const QueryFields &fields);
    bool sendDataQuery(const QueryFields &fields);
    bool portCheck();
    void tellPortNotOpen();
    void receiveReset();
    void echo(const codec::Frame &frame);
    void output(const Request &request);
    void sendWhenQuiet();
    void onOpenSettled();
    void send();
    void transmit(const Request &request);
    std::optional<codec::Frame> beginRegisterRead(const QueryFields &fields);
    void sendRegisterRead(codec::Frame &frame, RequestKind kind, int parameterRow);
    std::optional<std::pair<std::uint8_t, std::uint8_t>>
    addressChangeBytes(const AddressChangeFields &fields);
    void showPollCount();
    void pollLostPort(const QueryFields &fields);
    static codec::Frame registerReadFrame(const QueryFields &fields);
    static void fillQueryRange(codec::Frame &frame, const QueryFields &fields);
    static Request dataQueryRequest(const QueryFields &fields);
    void onInputArrived();
    void takeReply();
    void showBytes(const QByteArray &bytes);
    void judgeReply(const QByteArray &reply);
    void reportLate(const QByteArray &reply);
    bool beganTooEarly() const;
    bool restOfReplyAllowed(const QByteArray &arrived);
    void noteLineSpeed();
    bool outrunsItsWire() const;
    bool collisionEndsIt(const Verdict &verdict) const;
    bool heldForSilence();
    void takeLate();
    void endExchange(const Verdict &verdict, const QByteArray &reply, bool redLight);
    Result resultOf(const Verdict &verdict, const QByteArray &reply);
    void concludeUnanswered();
    void portWentAway();
    void endClosedPortRequest();
    // Modbus TCP (modbus_tcp_intake.cpp).
    void onAdusArrived(const QByteArray &bytes);
    void judgeAdu(const codec::AduFramer::Piece &piece);
    void judgeGoodAdu(const QByteArray &adu, const QByteArray &frame);
    void judgeUnawaited(const QByteArray &bytes);
    void heardForeign(const Verdict &verdict, const QByteArray &frame);
    std::uint8_t lineStation(const QByteArray &adu) const;
    void showBytes(const QByteArray &bytes, std::optional<codec::MbapHeader> header);
    void dropCutAdu();
    const QByteArray &arrivedSoFar() const;
    QByteArray bytesToSend(const codec::Frame &frame);

    // The latency allowed to an adapter where a reply is waited for by its wire time: a
    // silence's worth of characters.
    static constexpr int kAdapterCharacters = 4;

    seriallink::LinkState &m_link;
    Display &m_display;
    seriallink::SerialComponent &m_comm;
    codec::RtuFramer m_framer;    // the line's bytes, framed as its carrier frames them
    ModbusTcpFraming m_modbusTcp; // where the carrier speaks Modbus TCP instead
    PeriodicTimer m_timer;
    QTimer m_holdTimer; // a request due before the line has been quiet long enough
    // When the last byte sent or heard was on the line.
    std::chrono::steady_clock::time_point m_lineBusyUntil{};
    std::unique_ptr<Exchange> m_exchange; // in flight, or the last one
    std::unique_ptr<Exchange> m_previous;
    // The last frame heard while the exchange in flight waits that was not its reply.
    std::optional<std::pair<Verdict, QByteArray>> m_foreign;
    std::chrono::milliseconds m_replyTime = kReplyTime;
    ReplyBound m_replyBound = ReplyBound::WholeReply;
    bool m_portLost = false;        // the port closed because its device went away
    bool m_lineOutrunsWire = false; // the last reply came sooner than a wire could carry it
    QString m_commandText;          // the echo of the request being built
    codec::Frame m_echoedFrame{};   // the last frame echoed, and its text
    QString m_echoedText;
    long long m_pollCount = 0;
    std::int32_t m_lineEvents = 0;
};

} // namespace transactions
