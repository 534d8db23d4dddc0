#pragma once

#include "link/operator_messages.h"
#include "link/serial_component.h"
#include "transactions/controls.h"
#include "transactions/shared_state.h"

namespace transactions {

// The request handlers, the receive handler and cyclic polling. Each runs to its end on the
// window's thread and returns at once: a request hands its frame to the component and the
// reply comes back later through onComm(). Nothing here waits.
class Transactions {
public:
    Transactions(SharedState &state, const Controls &controls, seriallink::SerialComponent &comm,
                 seriallink::OperatorMessages &messages);

    // comDoOnce, and every polling tick while the port is ready.
    void dataQuery();
    // cmdREAD(row) and cmdSet(row), rows 0 to 4.
    void parameterRead(int row);
    void parameterWrite(int row);
    // cmdReadAdd and cmdChangeID.
    void addressRead();
    void addressChange();
    // The component's OnComm.
    void onComm();
    // cmdOneM, cmdStopOnce and Timer2's tick.
    void startPolling();
    void stopPolling();
    void pollingTick();

private:
    bool validateQueryFields();
    void setReceiveBox(const QString &text);
    bool portCheck();
    void receiveReset();
    void checksumFill(Frame &frame);
    void echo(const Frame &frame);
    void transmit(const Frame &frame);
    void output(const Frame &frame);
    std::optional<Frame> beginRegisterRead();
    void sendRegisterRead(Frame &frame, std::int16_t kind);
    std::optional<std::uint16_t> parameterRegisterValue(int row);
    std::optional<std::pair<std::uint8_t, std::uint8_t>> addressChangeBytes();
    void decodeReply(const QByteArray &reply);

    SharedState &m_state;
    Controls m_c;
    seriallink::SerialComponent &m_comm;
    seriallink::OperatorMessages &m_messages;
};

} // namespace transactions
