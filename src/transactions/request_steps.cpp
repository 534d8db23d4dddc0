// The steps every request handler is built from.
#include "transactions/transactions.h"

#include "codec/hex_text.h"
#include "transactions/conversions.h"
#include "transactions/messages.h"
#include "transactions/reply_decoding.h"

namespace transactions {

Display::~Display() = default;

RequestRecord RequestRecord::of(const codec::Frame &frame, std::int16_t kind) {
    RequestRecord record;
    record.kind = kind;
    record.station = frame[codec::kStationByte];
    record.function = frame[codec::kFunctionByte];
    record.reg = static_cast<std::uint16_t>(frame[codec::kRegisterHighByte] << 8 |
                                            frame[codec::kRegisterLowByte]);
    record.count =
        static_cast<std::uint16_t>(frame[codec::kValueHighByte] << 8 | frame[codec::kValueLowByte]);
    const bool addressChange = kind == kAddress && record.function == codec::kWriteSingleRegister;
    record.replyStation = addressChange ? frame[codec::kValueLowByte] : record.station;
    return record;
}

Transactions::Transactions(SharedState &state, Display &display, seriallink::SerialComponent &comm,
                           seriallink::OperatorMessages &messages)
    : m_state(state), m_display(display), m_comm(comm), m_messages(messages) {
    m_timer.setObjectName(QStringLiteral("Timer2"));
    m_replyTimer.setSingleShot(true);
    // A coarse timer may end the reply time 5 % early or late: a reply at 955 ms refused, one
    // at 1045 ms taken.
    m_replyTimer.setTimerType(Qt::PreciseTimer);
    m_replyTimer.setInterval(kReplyTime);
    QObject::connect(&m_replyTimer, &QTimer::timeout, &m_replyTimer, [this] { replyTimedOut(); });
    QObject::connect(&m_comm, &seriallink::SerialComponent::InputArrived, &m_replyTimer,
                     [this] { onInputArrived(); });
}

// Throws away whatever is left of an earlier reply and stops receive events until the
// request sets its own threshold. Each operation that fails is passed over. An earlier
// request still waiting for its reply is over from here.
void Transactions::receiveReset() {
    concludeUnanswered();
    m_comm.setInBufferCount(0);
    m_comm.setInputLen(0);
    m_comm.setInputMode(1);
    m_comm.setRThreshold(0);
}

bool Transactions::portCheck() {
    if (seriallink::readsTrue(m_comm.PortOpen())) {
        m_portLost = false;
        m_display.raiseLamp(Lamp::Yellow);
        return true;
    }
    m_display.showReceived({});
    endClosedPortRequest();
    // The message stays as it is; below it, the device and why it is not open.
    const QString why = m_comm.failureDetail();
    m_messages.show(why.isEmpty() ? messages::kPortNotOpen : messages::kPortNotOpen + u'\n' + why);
    m_display.raiseLamp(Lamp::Red);
    m_state.PortReady = false;
    return false;
}

void Transactions::echo(const codec::Frame &frame) {
    m_commandText += codec::echoText(frame);
    m_display.showCommand(m_commandText);
}

void Transactions::setReplyThreshold(std::int16_t length) {
    m_replyLength = length;
    m_comm.setRThreshold(length);
}

// Hands the frame to the component; from here on its reply is read against this record.
void Transactions::output(const codec::Frame &frame, std::int16_t kind) {
    const double startOffset = m_request.startOffset;
    m_request = RequestRecord::of(frame, kind);
    m_request.parameterRow = m_state.ParamIndex;
    m_request.startOffset = startOffset;
    m_request.replyLength = m_replyLength;
    m_awaitingReply = true;
    m_replyTimer.start();
    m_comm.setOutput(codec::toBytes(frame));
    // A port that closed while the frame went out has ended the exchange already.
    if (m_awaitingReply)
        m_display.exchangeStarted();
}

// The start of the data query and the parameter read, after which every failure is passed
// over: the port check (empty on a closed port), the receive reset, and a frame with the
// station and the function code; a field that does not convert leaves its byte 0.
std::optional<codec::Frame> Transactions::beginRegisterRead(const QueryFields &fields) {
    if (!portCheck())
        return std::nullopt;
    receiveReset();
    codec::Frame frame{};
    frame[codec::kStationByte] = fieldByte(fields.station).value_or(0);
    frame[codec::kFunctionByte] = roundedByte(fields.function).value_or(0);
    return frame;
}

// The end of the data query and the parameter read: the count byte gives the reply's length,
// station, function, byte count, two bytes a register and two checksum bytes. Both requests
// empty the receive box before they send; nothing reads or shows the box in between, so it
// is emptied right after the frame is out, where it does not delay the request.
void Transactions::sendRegisterRead(codec::Frame &frame, std::int16_t kind) {
    codec::fillChecksum(frame);
    setReplyThreshold(static_cast<std::int16_t>(2 * frame[codec::kValueLowByte] + 5));
    m_state.CmdKind = kind;
    output(frame, kind);
    m_display.showReceived({});
    echo(frame);
}

// The send step of the writes and the address requests: a closed port turns the light red
// and sends nothing.
void Transactions::transmit(const codec::Frame &frame, std::int16_t kind) {
    if (seriallink::readsTrue(m_comm.PortOpen())) {
        m_portLost = false;
        m_display.raiseLamp(Lamp::Green);
        output(frame, kind);
    } else {
        m_display.raiseLamp(Lamp::Red);
        endClosedPortRequest();
    }
}

void Transactions::startFieldChanged(const QString &startText) {
    m_request.startOffset = startOffset(startText);
}

} // namespace transactions
