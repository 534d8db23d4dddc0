#include "window/window_display.h"

#include "window/control_names.h"
#include "window/control_table.h"
#include "window/main_window.h"
#include "window/port_summary.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>
#include <utility>

namespace window {

namespace {

const QColor kStaleText(0x80, 0x80, 0x80);

template <std::size_t N>
std::array<QLineEdit *, N> boxArray(const MainWindow &w, QString (*name)(int)) {
    std::array<QLineEdit *, N> boxes{};
    for (std::size_t i = 0; i < N; ++i)
        boxes[i] = w.control<QLineEdit>(name(int(i)));
    return boxes;
}

} // namespace

WindowDisplay::WindowDisplay(MainWindow &w, OperatorMessages &messages)
    : m_messages(messages), m_stationField(w.control<QLineEdit>(names::kStationField)),
      m_startField(w.control<QLineEdit>(names::kStartField)),
      m_dataLengthField(w.control<QLineEdit>(names::kLengthField)),
      m_valueBoxes(boxArray<kValueBoxes>(w, names::valueBox)),
      m_parameterBoxes(boxArray<kParameterBoxes>(w, names::parameterBox)),
      m_presentAddressBox(w.control<QLineEdit>(names::addressBox(0))),
      m_commandBox(w.control<QLineEdit>(names::kCommandBox)),
      m_receiveBox(w.control<QPlainTextEdit>(names::kReceiveBox)),
      m_replyCounter(w.control<QLabel>(names::kReplyCounter)),
      m_pollCounter(w.control<QLabel>(names::kPollCounter)), m_redLamp(w.control(names::kRedLamp)),
      m_yellowLamp(w.control(names::kYellowLamp)), m_greenLamp(w.control(names::kGreenLamp)),
      m_light(*m_redLamp, *m_yellowLamp, *m_greenLamp),
      m_portList(w.control<QComboBox>(names::kPortList)),
      m_rateList(w.control<QComboBox>(names::kRateList)), m_repaintHold(w) {
    m_lightTip = m_greenLamp->toolTip();
    m_repaintHold.setBeforeRelease([this] {
        putReceived();
        m_light.paint();
    });
    m_lightDue.setSingleShot(true);
    m_lightDue.setInterval(0);
    QObject::connect(&m_lightDue, &QTimer::timeout, &m_repaintHold, [this] {
        if (!m_repaintHold.holding())
            m_light.paint();
    });
}

// While an exchange holds the repaint, the receive box keeps its text until the exchange ends:
// a request empties the box and its reply fills it, and the screen only ever shows the end of
// that. Put in once, the text costs one layout instead of two, and none when the reply is the
// same as the last one.
void WindowDisplay::showReceived(const QString &text) {
    m_receivedHeader.clear();
    m_receivedDue = text;
    if (!m_repaintHold.holding())
        putReceived();
}

// Replaces the whole text of the receive box. Editing the document in place costs about half
// of setPlainText(), which rebuilds it; the box keeps no undo history (see the window), so
// nothing grows with every reply. Inside an edit block the cursor does not lay the line out
// to find where it stands after each step; the document is laid out once, at the end.
void WindowDisplay::putReceived() {
    if (!m_receivedDue)
        return;
    const QString text = *std::exchange(m_receivedDue, std::nullopt);
    QTextDocument *document = m_receiveBox->document();
    if (document->toPlainText() == text)
        return;
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    cursor.setPosition(document->characterCount() - 1, QTextCursor::KeepAnchor);
    cursor.insertText(text);
    cursor.endEditBlock();
}

// The box shows a Modbus TCP reply as the RTU frame it would be on the line; what only the
// network carried, the transaction id and the unit, is said below the outcome in its tooltip.
void WindowDisplay::showReceivedHeader(const std::optional<codec::MbapHeader> &header) {
    m_receivedHeader = header ? QCoreApplication::translate(
                                    "window", "MBAP：事务号 %1，协议号 %2，长度 %3，单元号 %4")
                                    .arg(header->transaction)
                                    .arg(header->protocol)
                                    .arg(header->length)
                                    .arg(header->unit)
                              : QCoreApplication::translate("window", "MBAP：无法识别的报文头");
}

void WindowDisplay::exchangeStarted(const transactions::Exchange &) {
    m_repaintHold.hold();
}

void WindowDisplay::showCommand(const QString &text) {
    if (m_commandBox->text() != text) // polling sends the same frame again and again
        m_commandBox->setText(text);
}

// Only the light's painting waits for the repaint's release.
void WindowDisplay::raiseLamp(transactions::Lamp lamp) {
    QWidget *raised = lamp == transactions::Lamp::Red      ? m_redLamp
                      : lamp == transactions::Lamp::Yellow ? m_yellowLamp
                                                           : m_greenLamp;
    // Raised outside a held repaint (the yellow lamp, as a request begins): painted once this
    // pass of the event loop is over, by when the request has gone out and the repaint is held
    // until its reply, which mostly raises the lamp that was in front before.
    if (m_light.raise(*raised) && !m_repaintHold.holding())
        m_lightDue.start();
}

// A data-query reply lands by the start field as it stands when the reply comes.
void WindowDisplay::exchangeEnded(const transactions::Result &result) {
    paint(boxPaint(result, m_startField->text()));
    showOutcome(result.verdict, result.lineFailure);
}

void WindowDisplay::paint(const BoxPaint &paint) {
    for (const BoxRef &box : paint.grey)
        setColour(box, false);
    for (const auto &[box, text] : paint.values) {
        QLineEdit *edit = m_valueBoxes.at(static_cast<std::size_t>(box));
        if (edit->text() != text) // a steady light gives the same value again: no new layout
            edit->setText(text);
    }
    if (paint.parameter)
        m_parameterBoxes.at(static_cast<std::size_t>(paint.parameter->first))
            ->setText(paint.parameter->second);
    if (paint.address) {
        m_presentAddressBox->setText(*paint.address);
        m_stationField->setText(*paint.address);
    }
    for (const BoxRef &box : paint.black)
        setColour(box, true);
}

// A grey box keeps its text from an earlier exchange: the one that should have renewed it
// failed. A current one is black.
void WindowDisplay::setColour(BoxRef box, bool current) {
    QLineEdit *edit = m_presentAddressBox;
    if (box.group == BoxGroup::Value)
        edit = m_valueBoxes.at(static_cast<std::size_t>(box.index));
    else if (box.group == BoxGroup::Parameter)
        edit = m_parameterBoxes.at(static_cast<std::size_t>(box.index));
    const QColor colour = current ? QColor(Qt::black) : kStaleText;
    if (edit->palette().color(QPalette::Text) == colour)
        return; // a palette change restyles the box; most replies find it black already
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Text, colour);
    edit->setPalette(palette);
}

// The light keeps saying what it is, and adds how the last exchange ended; for a port closed
// or lost, the device and why below that.
void WindowDisplay::showOutcome(const transactions::Verdict &verdict, const QString &lineFailure) {
    const QString text = lineFailure.isEmpty()
                             ? transactions::outcomeText(verdict)
                             : transactions::outcomeText(verdict) + u'\n' + lineFailure;
    const QString tip = lampHeading() + u'\n' + text;
    const QString boxTip = m_receivedHeader.isEmpty() ? text : text + u'\n' + m_receivedHeader;
    // Most exchanges end as the one before: the same tooltips need not be sent again.
    if (m_lightTip != tip || m_receiveBox->toolTip() != boxTip) {
        setLightToolTip(tip);
        m_receiveBox->setToolTip(boxTip);
    }
    m_repaintHold.release();
}

void WindowDisplay::setLightToolTip(const QString &tip) {
    m_lightTip = tip;
    const QString shown = m_recordsTrouble.isEmpty() ? tip : tip + u'\n' + m_recordsTrouble;
    for (QWidget *lamp : {m_redLamp, m_yellowLamp, m_greenLamp})
        lamp->setToolTip(shown);
}

void WindowDisplay::showRecordsTrouble(const QString &trouble) {
    if (trouble == m_recordsTrouble)
        return;
    m_recordsTrouble = trouble;
    setLightToolTip(m_lightTip);
}

// What the light is, and the port it stands for.
QString WindowDisplay::lampHeading() const {
    return m_portInUse.isEmpty() ? lightToolTip() : lightToolTip() + u'\n' + m_portInUse;
}

// A port that opened has had no exchange yet: the light says only what it is.
void WindowDisplay::showOpenFailure(const QString &failure) {
    const QString tip = lampHeading();
    setLightToolTip(failure.isEmpty()
                        ? tip
                        : tip + u'\n' + QCoreApplication::translate("window", "串口未打开：") +
                              failure);
}

// The port list's text may be anything typed into it: its tooltip and the light's name the
// port actually in use. The light's failure line, if any, stays below.
void WindowDisplay::showPortInUse(std::int16_t port, const QString &device, bool open) {
    const QString before = lampHeading();
    m_portInUse = portInUse(port, device, open);
    m_portList->setToolTip(portListToolTip(m_portInUse));
    QString tip = m_greenLamp->toolTip();
    tip = tip.startsWith(before) ? lampHeading() + tip.mid(before.size()) : lampHeading();
    setLightToolTip(tip);
}

void WindowDisplay::showLineEventCount(std::int32_t count) {
    m_replyCounter->setText(QString::number(count));
}

void WindowDisplay::showPollCount(long long count) {
    m_pollCounter->setText(QString::number(count));
}

void WindowDisplay::showDataLength(const QString &text) {
    m_dataLengthField->setText(text);
}

void WindowDisplay::showStation(const QString &text) {
    m_stationField->setText(text);
}

void WindowDisplay::choosePortEntry(int position) {
    m_portList->setCurrentIndex(position);
}

void WindowDisplay::chooseRateEntry(int position) {
    m_rateList->setCurrentIndex(position);
}

void WindowDisplay::showRateText(const QString &text) {
    m_rateList->setCurrentIndex(-1);
    m_rateList->setEditText(text);
}

} // namespace window
