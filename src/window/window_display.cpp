#include "window/window_display.h"

#include "codec/hex_text.h"
#include "window/control_names.h"
#include "window/control_table.h"
#include "window/main_window.h"
#include "window/port_summary.h"
#include "window/text_renewal.h"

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

namespace {
// The main window's controls that send a request or change the port.
std::vector<QWidget *> sendingControls(const MainWindow &w) {
    QStringList wanted{names::kQueryButton,       names::kPollButton, names::kChangeAddressButton,
                       names::kReadAddressButton, names::kSaveButton, names::kPortList};
    for (int row = 0; row < kParameterBoxes; ++row)
        wanted << names::readButton(row) << names::writeButton(row);
    std::vector<QWidget *> controls;
    for (const QString &name : wanted)
        if (QWidget *control = w.control(name))
            controls.push_back(control);
    return controls;
}
} // namespace

WindowDisplay::WindowDisplay(MainWindow &w, OperatorMessages &messages)
    : m_messages(messages), m_stationField(w.control<QLineEdit>(names::kStationField)),
      m_functionField(w.control<QLineEdit>(names::kFunctionField)),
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
      m_rateList(w.control<QComboBox>(names::kRateList)), m_repaintHold(w),
      m_sendingControls(sendingControls(w)) {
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

void WindowDisplay::putReceived() {
    if (m_receivedDue)
        renewText(*m_receiveBox, *std::exchange(m_receivedDue, std::nullopt));
}

void WindowDisplay::yieldLine(bool yielded) {
    m_lineYielded = yielded;
    for (QWidget *control : m_sendingControls)
        control->setEnabled(!yielded);
}

// Only the operator's own requests are the window's: another requester's (the line view's)
// are shown where that requester shows them, and while the line view has the line nothing of
// what the engine reports reaches the window's controls.
void WindowDisplay::listenTo(const transactions::Transactions &engine) {
    using transactions::Requester;
    using transactions::Transactions;
    QObject::connect(&engine, &Transactions::receiveCleared, m_receiveBox, [this] {
        if (!m_lineYielded)
            showReceived({});
    });
    QObject::connect(&engine, &Transactions::bytesReceived, m_receiveBox,
                     [this](const QByteArray &bytes) {
                         if (!m_lineYielded)
                             showReceived(codec::dumpText(bytes));
                     });
    QObject::connect(&engine, &Transactions::requestFramed, m_commandBox,
                     [this](const codec::Frame &frame) {
                         if (!m_lineYielded)
                             showCommand(frame);
                     });
    QObject::connect(&engine, &Transactions::stepTaken, m_greenLamp,
                     [this](transactions::Step step) {
                         if (!m_lineYielded)
                             showStep(step);
                     });
    QObject::connect(&engine, &Transactions::receivedHeader, m_receiveBox,
                     [this](const std::optional<codec::MbapHeader> &header) {
                         if (!m_lineYielded)
                             showReceivedHeader(header);
                     });
    listenToCounts(engine);
    QObject::connect(&engine, &Transactions::exchangeStarted, m_receiveBox,
                     [this](const transactions::Request &request) {
                         if (request.requester == Requester::Operator)
                             exchangeStarted(request);
                     });
    QObject::connect(&engine, &Transactions::exchangeEnded, m_receiveBox,
                     [this](const transactions::Result &result) {
                         if (result.request.requester == Requester::Operator)
                             exchangeEnded(result);
                     });
    QObject::connect(&engine, &Transactions::foreignFrameHeard, m_receiveBox,
                     [this](const transactions::Verdict &verdict) {
                         if (!m_lineYielded)
                             foreignFrameHeard(verdict);
                     });
}

void WindowDisplay::listenToCounts(const transactions::Transactions &engine) {
    using transactions::Transactions;
    QObject::connect(&engine, &Transactions::lineEventsCounted, m_replyCounter,
                     [this](std::int32_t count) {
                         if (!m_lineYielded)
                             showLineEventCount(count);
                     });
    QObject::connect(&engine, &Transactions::pollsCounted, m_pollCounter, [this](long long count) {
        if (!m_lineYielded)
            showPollCount(count);
    });
}

forms::QueryFields WindowDisplay::queryFields() const {
    return {m_stationField->text(), m_functionField->text(), m_startField->text(),
            m_dataLengthField->text()};
}

void WindowDisplay::exchangeStarted(const transactions::Request &) {
    m_repaintHold.hold();
}

// Polling sends the same frame again and again: its text is made once.
void WindowDisplay::showCommand(const codec::Frame &frame) {
    if (frame != m_echoedFrame || m_echoedText.isEmpty()) {
        m_echoedFrame = frame;
        m_echoedText = codec::echoText(frame);
    }
    if (m_commandBox->text() != m_echoedText)
        m_commandBox->setText(m_echoedText);
}

// The light: yellow as a read passes the port check, green as a write or an address request
// goes out, red as a request finds the port closed; then green or red by how it ended.
void WindowDisplay::showStep(transactions::Step step) {
    using transactions::Step;
    switch (step) {
    case Step::PortFoundOpen:
        raiseLamp(m_yellowLamp);
        break;
    case Step::WentOut:
    case Step::Answered:
        raiseLamp(m_greenLamp);
        break;
    case Step::PortFoundClosed:
    case Step::Failed:
        raiseLamp(m_redLamp);
        break;
    }
}

// Only the light's painting waits for the repaint's release.
void WindowDisplay::raiseLamp(QWidget *raised) {
    // Raised outside a held repaint (the yellow lamp, as a request begins): painted once this
    // pass of the event loop is over, by when the request has gone out and the repaint is held
    // until its reply, which mostly raises the lamp that was in front before.
    if (m_light.raise(*raised) && !m_repaintHold.holding())
        m_lightDue.start();
}

// A data-query reply lands by the start field as it was read when its request went out.
void WindowDisplay::exchangeEnded(const transactions::Result &result) {
    paint(boxPaint(result));
    showOutcome(result.verdict, result.lineFailure);
}

void WindowDisplay::paint(const BoxPaint &paint) {
    for (const BoxRef &box : paint.grey)
        setColour(box, false);
    for (const auto &[box, text] : paint.values) {
        // A steady light gives the same value again: no new layout.
        renewText(*m_valueBoxes.at(static_cast<std::size_t>(box)), text);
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
    renewText(*m_replyCounter, QString::number(count));
}

void WindowDisplay::showPollCount(long long count) {
    renewText(*m_pollCounter, QString::number(count));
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
