// The steps every request handler is built from.
#include "transactions/transactions.h"

#include "codec/crc16.h"
#include "codec/hex_text.h"
#include "transactions/conversions.h"
#include "transactions/messages.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>
#include <QWidget>

namespace transactions {

// Replaces the whole text of the receive box. Editing the document in place costs about half
// of setPlainText(), which rebuilds it; the box keeps no undo history (see the window), so
// nothing grows with every reply.
void Transactions::setReceiveBox(const QString &text) {
    QTextCursor cursor(m_c.txtState->document());
    cursor.select(QTextCursor::Document);
    cursor.insertText(text);
}

Transactions::Transactions(SharedState &state, const Controls &controls,
                           seriallink::SerialComponent &comm,
                           seriallink::OperatorMessages &messages)
    : m_state(state), m_c(controls), m_comm(comm), m_messages(messages) {}

// Throws away whatever is left of an earlier reply and stops receive events until the
// request sets its own threshold. Each operation that fails is passed over.
void Transactions::receiveReset() {
    m_comm.setInBufferCount(0);
    m_comm.setInputLen(0);
    m_comm.setInputMode(1);
    m_comm.setRThreshold(0);
}

bool Transactions::portCheck() {
    if (seriallink::readsTrue(m_comm.PortOpen())) {
        m_c.ImgYellow->raise();
        return true;
    }
    setReceiveBox({});
    m_messages.show(messages::kPortNotOpen);
    m_c.imgNotConnected->raise();
    m_state.PortReady = false;
    return false;
}

void Transactions::checksumFill(Frame &frame) {
    const codec::CrcBytes crc = codec::Crc16(frame, 5);
    m_state.HiByte = crc.HiByte;
    m_state.LoByte = crc.LoByte;
    frame[6] = m_state.HiByte;
    frame[7] = m_state.LoByte;
}

void Transactions::echo(const Frame &frame) {
    m_state.CmdText += codec::echoText(frame);
    m_c.txtCommand->setText(m_state.CmdText);
}

void Transactions::output(const Frame &frame) {
    m_comm.setOutput(QByteArray(reinterpret_cast<const char *>(frame.data()),
                                static_cast<qsizetype>(frame.size())));
}

// The start of the data query and the parameter read, after which every failure is passed
// over: the port check (empty on a closed port), the receive reset, and a frame with the
// station and the function code; a field that does not convert leaves its byte 0.
// Both requests empty the receive box before they send. Nothing reads or shows the box
// between their validation and the end of the handler, so it is emptied right after the
// frame is out, where it does not delay the request; a closed port empties it before its
// message is on screen.
std::optional<Frame> Transactions::beginRegisterRead() {
    if (!portCheck())
        return std::nullopt;
    receiveReset();
    Frame frame{};
    frame[0] = fieldByte(m_c.txtStationID->text()).value_or(0);
    frame[1] = roundedByte(m_c.txtFunID->text()).value_or(0);
    return frame;
}

// The end of the data query and the parameter read: byte 5 is the register count, so the
// reply is station, function, byte count, two bytes a register and two checksum bytes.
void Transactions::sendRegisterRead(Frame &frame, std::int16_t kind) {
    checksumFill(frame);
    m_state.ReplyLen = static_cast<std::int16_t>(2 * frame[5] + 5);
    m_comm.setRThreshold(m_state.ReplyLen);
    m_state.CmdKind = kind;
    output(frame);
    setReceiveBox({});
    echo(frame);
}

void Transactions::transmit(const Frame &frame) {
    if (seriallink::readsTrue(m_comm.PortOpen())) {
        m_c.imgConnected->raise();
        output(frame);
    } else {
        m_c.imgNotConnected->raise();
    }
}

} // namespace transactions
