#pragma once

#include "link/operator_messages.h"
#include "link/serial_component.h"
#include "transactions/display.h"
#include "transactions/fields.h"
#include "transactions/periodic_timer.h"
#include "transactions/reply_checks.h"
#include "transactions/request_record.h"
#include "transactions/shared_state.h"

#include <QTimer>
#include <chrono>
#include <optional>
#include <utility>

namespace transactions {

// The engine: the five requests, the receive handler and cyclic polling. It knows no widgets:
// each request takes the field texts it reads, and every change on screen goes out through
// the Display. Each call runs to its end and returns at once: a request hands its frame to
// the component and the reply comes back later through onComm(). Nothing here waits.
class Transactions {
public:
    // How long a request waits for its whole reply before the exchange counts as failed.
    static constexpr std::chrono::milliseconds kReplyTime{1000};

    Transactions(SharedState &state, Display &display, seriallink::SerialComponent &comm,
                 seriallink::OperatorMessages &messages);

    void dataQuery(const QueryFields &fields);
    // Parameter rows 0 to 4.
    void parameterRead(int row, const QueryFields &fields);
    void parameterWrite(int row, const ParameterWriteFields &fields);
    void addressRead();
    void addressChange(const AddressChangeFields &fields);
    // The component's OnComm.
    void onComm();
    void startPolling(const QString &periodText);
    void stopPolling();
    // A tick of the polling timer, with the query fields as they stand.
    void pollingTick(QueryFields fields);
    // The start field was edited: a data-query reply still awaited lands accordingly.
    void startFieldChanged(const QString &startText);
    // The reply time of the request in flight ran out.
    void replyTimedOut();
    // How long the next requests wait for their whole reply (kReplyTime unless set).
    void setReplyTime(std::chrono::milliseconds time) { m_replyTimer.setInterval(time); }

    // True from the moment a frame goes out until its exchange ends, well or not.
    bool awaitingReply() const { return m_awaitingReply; }
    // Timer2: its ticks are for pollingTick().
    PeriodicTimer &pollingTimer() { return m_timer; }
    const RequestRecord &lastRequest() const { return m_request; }
    long long pollCount() const { return m_pollCount; }

private:
    bool validateQueryFields(const QueryFields &fields);
    bool sendDataQuery(const QueryFields &fields);
    bool portCheck();
    void receiveReset();
    void echo(const codec::Frame &frame);
    void output(const codec::Frame &frame, std::int16_t kind);
    void transmit(const codec::Frame &frame, std::int16_t kind);
    std::optional<codec::Frame> beginRegisterRead(const QueryFields &fields);
    void sendRegisterRead(codec::Frame &frame, std::int16_t kind);
    void setReplyThreshold(std::int16_t length);
    std::optional<std::pair<std::uint8_t, std::uint8_t>>
    addressChangeBytes(const AddressChangeFields &fields);
    void decodeReply(const QByteArray &reply);
    void showPollCount();
    void onInputArrived();
    void takeReply(const QByteArray &ifUnreadable);
    void judgeReply(const QByteArray &reply);
    void endExchange(const Verdict &verdict, bool redLight);
    void concludeUnanswered();
    void markStale(bool stale);
    void portWentAway();
    void endClosedPortRequest();

    SharedState &m_state;
    Display &m_display;
    seriallink::SerialComponent &m_comm;
    seriallink::OperatorMessages &m_messages;
    PeriodicTimer m_timer;
    QTimer m_replyTimer;
    RequestRecord m_request;
    bool m_awaitingReply = false;
    bool m_portLost = false; // the port closed because its device went away
    QString m_commandText;   // the echo of the request being built
    std::int16_t m_replyLength = 0;
    long long m_pollCount = 0;
};

} // namespace transactions
