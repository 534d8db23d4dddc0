#pragma once

#include "codec/rtu_framer.h"
#include "link/link_state.h"
#include "link/serial_component.h"
#include "platform/periodic_timer.h"
#include "transactions/exchange.h"
#include "transactions/modbus_tcp_framing.h"
#include "transactions/reply_checks.h"
#include "transactions/requests.h"

#include <QMetaMethod>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace transactions {

// The steps of a request a front end may show (a status light follows them): a read that
// passed the port check goes ahead; a write or an address request goes out, or finds the port
// closed; then a reply that checks, or a failure.
enum class Step {
    PortFoundOpen,
    WentOut,
    PortFoundClosed,
    Answered,
    Failed,
};

// The engine: the five requests, the receive handler and cyclic polling, one exchange in
// flight at a time (on a Modbus TCP connection, as many as setInFlightLimit() allows). It knows no
// widgets and no words for the operator: each request comes in numbers, and what happens goes out
// as signals, each exchange ending in one Result, to any number of listeners. It wires itself to
// the line it is given and to its polling timer. Each call runs to its end and returns at once: a
// request hands its frame to the line and the reply comes back later. Nothing here waits.
class Transactions final : public QObject {
    Q_OBJECT
public:
    // How long a request waits for its whole reply before the exchange counts as failed.
    static constexpr std::chrono::milliseconds kReplyTime{1000};

    Transactions(const seriallink::LinkState &link, seriallink::SerialComponent &comm);
    ~Transactions() override;

    // The data query. From the port check on, a step that fails is passed over.
    void readRegisters(const RegisterRead &query, Requester by = Requester::Operator);
    void readParameter(const ParameterRead &read, Requester by = Requester::Operator);
    void writeParameter(const ParameterWrite &write, Requester by = Requester::Operator);
    void readAddress(Requester by = Requester::Operator);
    void changeAddress(const AddressChange &change, Requester by = Requester::Operator);
    // The poll counter and the reply counter start again from 1, as polling begins.
    void restartCounters();
    // Polls every period, each tick's query as the source gives it then.
    void startPolling(std::chrono::milliseconds period);
    void stopPolling();
    void setPollSource(PollSource source) { m_pollSource = std::move(source); }
    // A tick of the polling timer (its timeout comes here).
    void pollingTick();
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

    // How many requests may be in flight at once on a Modbus TCP connection: 1 (the default)
    // to ModbusTcpFraming::kMostInFlight. Past one, a request leaves those before it waiting for
    // their replies, each known by its transaction id and each with its own reply time; one
    // that would go beyond the limit ends the one in flight as unanswered, as a request does
    // when only one may be. Only a gateway that queues what it is sent takes more than one.
    void setInFlightLimit(int limit);
    // The limit on the carrier open now: one on any but Modbus TCP.
    int inFlightLimit() const;
    // The exchanges in flight now, at most inFlightLimit().
    int inFlightCount() const;

    // True from the moment a request is handed to the line (held for the line's silence, or
    // out) until its exchange ends, well or not.
    bool awaitingReply() const {
        return m_exchange && m_exchange->state() != Exchange::State::Ended;
    }
    // The silence kept on the line before a request: about 4 character times, 2 ms above
    // 19200 baud; none on a carrier with no character timing, nor on a pseudo-terminal whose
    // last reply came sooner than a wire at its rate could have carried it.
    std::chrono::microseconds quietTime() const;
    // The exchange in flight, or the last one; null before the first request went out. With
    // several in flight, the one whose reply or reply time was last taken up.
    const Exchange *exchange() const { return m_exchange.get(); }
    // Timer2: its ticks go to pollingTick().
    platform::PeriodicTimer &pollingTimer() { return m_timer; }
    long long pollCount() const { return m_pollCount; }
    std::int32_t lineEventCount() const { return m_lineEvents; }
    // The reply counter starts again from here (the start of polling sets it to 1).
    void setLineEventCount(std::int32_t count) { m_lineEvents = count; }
    // What the line brought and the engine has not taken yet, and the reply it waits for.
    const codec::RtuFramer &framer() const { return m_framer; }

Q_SIGNALS:
    void stepTaken(transactions::Step step);
    // A read found the port closed; why is the device and its failure, as the line tells it.
    // Whoever shows it tells the operator, the port's keeper takes it as not ready to poll;
    // the closed port's step follows once that is done.
    void readMetClosedPort(const QString &why);
    // The frame of the request being sent, for an echo; the bytes the line delivered, for a dump.
    void requestFramed(const codec::Frame &frame);
    void bytesReceived(const QByteArray &bytes);
    // Follows bytesReceived() on a Modbus TCP connection: the MBAP header of the reply shown
    // as its RTU frame, empty for bytes that had none.
    void receivedHeader(const std::optional<codec::MbapHeader> &header);
    // A request begins: what the line delivered before it is no longer shown.
    void receiveCleared();
    // A request went out and its reply is due; exchangeEnded() follows.
    void exchangeStarted(const transactions::Request &request);
    // An exchange ended, well or not; bytes judged after their exchange had ended come here
    // too (result.wasWaiting false).
    void exchangeEnded(const transactions::Result &result);
    // While an exchange waits, a frame that is not its reply came (another station's, or bytes
    // that do not check); the exchange goes on waiting.
    void foreignFrameHeard(const transactions::Verdict &verdict);
    void lineEventsCounted(std::int32_t count); // every event of the line
    void pollsCounted(long long count);
    // The poll source refused this tick's query: polling stops after this.
    void pollRefused();

protected:
    void connectNotify(const QMetaMethod &signal) override;

private:
    void onBytesArrived(const QByteArray &bytes);
    void onReplyWhole();
    void onDeviceLost();
    void onLineOpened();
    void countLineEvent();
    bool echoStillComing();
    bool portCheck();
    void reportClosedPort();
    void receiveReset();
    void output(const Request &request);
    void sendWhenQuiet();
    void onOpenSettled();
    void send();
    void transmit(const Request &request);
    bool beginRegisterRead(Requester by);
    void sendRegisterRead(Request request);
    void beginWrite(Requester by);
    void showPollCount();
    void pollLostPort(const RegisterRead &query);
    static Request dataQueryRequest(const RegisterRead &query, Requester by);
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
    void endExchange(const Verdict &verdict, const QByteArray &reply, bool failedStep);
    Result closeExchange(const Verdict &verdict, const QByteArray &reply);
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
    bool parkInFlight();
    bool focusOn(const Exchange &exchange);
    bool focusOnTransaction(std::uint16_t transaction);
    void endParkedOnLostPort();

    // The latency allowed to an adapter where a reply is waited for by its wire time: a
    // silence's worth of characters.
    static constexpr int kAdapterCharacters = 4;

    const seriallink::LinkState &m_link; // read only: whether polling may send
    seriallink::SerialComponent &m_comm;
    codec::RtuFramer m_framer;    // the line's bytes, framed as its carrier frames them
    ModbusTcpFraming m_modbusTcp; // where the carrier speaks Modbus TCP instead
    platform::PeriodicTimer m_timer;
    PollSource m_pollSource;
    // Who asked for the request being made: a request that finds the port closed names it.
    Requester m_requester = Requester::Operator;
    QTimer m_holdTimer; // a request due before the line has been quiet long enough
    // When the last byte sent or heard was on the line.
    std::chrono::steady_clock::time_point m_lineBusyUntil{};
    std::unique_ptr<Exchange> m_exchange; // in flight, or the last one
    std::unique_ptr<Exchange> m_previous;
    // The last frame heard while the exchange in flight waits that was not its reply.
    std::optional<std::pair<Verdict, QByteArray>> m_foreign;
    // On a Modbus TCP connection that holds several in flight: the exchanges put aside while
    // they wait, each with what it heard that was not its reply; their objects are kept and
    // renewed as m_exchange's are.
    struct Parked {
        std::unique_ptr<Exchange> exchange;
        std::optional<std::pair<Verdict, QByteArray>> foreign;
    };
    std::vector<Parked> m_parked;
    int m_inFlightLimit = 1;
    std::chrono::milliseconds m_replyTime = kReplyTime;
    ReplyBound m_replyBound = ReplyBound::WholeReply;
    bool m_portLost = false;        // the port closed because its device went away
    bool m_lineOutrunsWire = false; // the last reply came sooner than a wire could carry it
    long long m_pollCount = 0;
    std::int32_t m_lineEvents = 0;
    // What a front end shows and watch has no use for: on every poll's path these signals are
    // emitted only once something has been connected to them, since each emission that finds
    // no receiver still costs about a hundred instructions.
    struct {
        bool steps = false, lineEvents = false, bytes = false, clears = false, frames = false;
    } m_heard;
};

} // namespace transactions
