#include "transactions/transactions.h"

#include "codec/hex_text.h"
#include "transactions/reply_decoding.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <limits>

namespace transactions {

namespace {

void setTextColourBlack(QLineEdit *box) {
    if (box->palette().color(QPalette::Text) == Qt::black)
        return; // a palette change restyles the box; most replies find it black already
    QPalette palette = box->palette();
    palette.setColor(QPalette::Text, Qt::black);
    box->setPalette(palette);
}

} // namespace

// Counts every event of the component; a receive event's bytes are shown, decoded by the
// kind of the last request sent, and turn the light green. Shows no message, ever.
void Transactions::onComm() {
    if (m_state.ReplyCount < std::numeric_limits<std::int32_t>::max())
        ++m_state.ReplyCount;
    m_c.lblErrCounter->setText(QString::number(m_state.ReplyCount));
    if (m_comm.CommEvent() != seriallink::comEvReceive)
        return;
    const QByteArray reply = m_comm.Input().value_or(QByteArray());
    m_comm.setInBufferCount(0);
    setReceiveBox(codec::dumpText(reply));
    decodeReply(reply);
    m_c.imgConnected->raise();
}

// A value goes to the box of its position (value ordinal + start offset), while the colour
// goes to the box of its ordinal: with a start offset one box is written and another turns
// black. The window has four value boxes.
void Transactions::decodeReply(const QByteArray &reply) {
    const ReplyView view = transactions::decodeReply(reply, m_state.CmdKind, m_c.txtStartID->text(),
                                                     m_state.ParamIndex);
    const auto boxes = static_cast<long long>(m_c.txtValue.size());
    for (const ValueText &value : view.data.values) {
        if (value.boxPosition < boxes)
            m_c.txtValue[static_cast<std::size_t>(value.boxPosition)]->setText(value.text);
    }
    for (int ordinal : view.data.blackenedOrdinals) {
        if (ordinal < boxes)
            setTextColourBlack(m_c.txtValue[static_cast<std::size_t>(ordinal)]);
    }
    if (view.parameter)
        m_c.txtsetValue[static_cast<std::size_t>(view.parameter->row)]->setText(
            view.parameter->text);
    if (view.address) {
        m_c.txtSetID[0]->setText(*view.address);
        m_c.txtStationID->setText(*view.address);
    }
}

} // namespace transactions
