/*
 * Drives the engine, the forms and the port handlers without a window, keeping control texts and
 * box colours in maps keyed by control name. A test sets texts and calls click(), which passes
 * them to a form or port handler; the engine answers through signals that listenToEngine() turns
 * into texts, lamp colours and recorded results. Texts shown by the engine land in the table that
 * queryFields() reads, so one exchange can change the fields of the next request.
 */
#include "engine_rig.h"

#include "codec/hex_text.h"
#include "link/port_names.h"
#include "window/control_names.h"
#include "window/control_table.h"
#include "window/port_lists.h"

namespace testsupport {

namespace {
// "cmdREAD(3)" gives 3 for the prefix "cmdREAD(".
int rowOf(const QString &name, const QString &prefix) {
    // For "cmdREAD(3)" the prefix has 8 characters and the name 10, so one character is taken from
    // position 8. A name that does not match gives -1, which click() takes as "try the next
    // prefix".
    if (!name.startsWith(prefix) || !name.endsWith(u')'))
        return -1;
    return name.mid(prefix.size(), name.size() - prefix.size() - 1).toInt();
}
} // namespace

// The fields and labels start with the window's own start texts.
EngineRig::EngineRig() {
    // Controls without a start text get no entry, and text() returns an empty string for them.
    for (const window::ControlRow &row : window::controlTable()) {
        if (row.text && (row.kind == window::Kind::Text || row.kind == window::Kind::Label ||
                         row.kind == window::Kind::MultiText))
            m_texts.insert(QString::fromLatin1(row.name), QString::fromUtf8(row.text));
    }
    listenToEngine();
    ports.listenTo(engine);
}

// What the window shows of the engine's reports, into the table.
void EngineRig::listenToEngine() {
    using transactions::Transactions;
    // Each connection below copies this lambda, so it may outlive the function; it captures only
    // the rig's pointer. The rig's member comm serves as the context object of the connections.
    const auto show = [this](const QString &name, const QString &text) { m_texts[name] = text; };
    QObject::connect(&engine, &Transactions::receiveCleared, &comm,
                     [show] { show(QStringLiteral("txtState"), QString()); });
    QObject::connect(&engine, &Transactions::bytesReceived, &comm, [show](const QByteArray &b) {
        show(QStringLiteral("txtState"), codec::dumpText(b));
    });
    QObject::connect(&engine, &Transactions::requestFramed, &comm, [show](const codec::Frame &f) {
        show(QStringLiteral("txtCommand"), codec::echoText(f));
    });
    QObject::connect(&engine, &Transactions::lineEventsCounted, &comm, [show](std::int32_t n) {
        show(window::names::kReplyCounter, QString::number(n));
    });
    QObject::connect(&engine, &Transactions::pollsCounted, &comm, [show](long long n) {
        show(window::names::kPollCounter, QString::number(n));
    });
    QObject::connect(&engine, &Transactions::stepTaken, &comm,
                     [this](transactions::Step step) { showStep(step); });
    QObject::connect(&engine, &Transactions::exchangeStarted, &comm,
                     [this] { ++exchangesStarted; });
    QObject::connect(&engine, &Transactions::exchangeEnded, &comm,
                     [this](const transactions::Result &result) { exchangeEnded(result); });
    // A foreign frame replaces the outcome text but paints no box and adds nothing to results.
    QObject::connect(&engine, &Transactions::foreignFrameHeard, &comm,
                     [this](const transactions::Verdict &verdict) {
                         foreign.push_back(verdict);
                         m_outcome = transactions::outcomeText(verdict);
                     });
}

// forceOpen() neither logs the opening nor emits opened(), so the link state is set by hand here.
void EngineRig::openAsAfterStartUp() {
    comm.forceOpen(true);
    state.PortReady = true;
    setText(window::names::kStationField, QStringLiteral("1"));
}

void EngineRig::setText(const QString &name, const QString &text) {
    m_texts[name] = text;
}

// The fields are read from the table at the moment of the call, so a setText() just before click()
// takes effect.
forms::QueryFields EngineRig::queryFields() const {
    return {text(window::names::kStationField), text(window::names::kFunctionField),
            text(window::names::kStartField), text(window::names::kLengthField)};
}

// Fixed names are compared first, then the two indexed button families through rowOf(). An unknown
// name aborts the test program, so a mistyped button cannot pass as a click that did nothing.
void EngineRig::click(const QString &name) {
    if (name == u"comDoOnce")
        forms.dataQuery(queryFields());
    else if (name == u"cmdReadAdd")
        forms.addressRead();
    else if (name == u"cmdChangeID")
        forms.addressChange(
            {text(window::names::addressBox(0)), text(window::names::addressBox(1))});
    else if (name == u"cmdOneM")
        forms.startPolling(text(window::names::kPeriodField));
    else if (name == u"cmdStopOnce")
        forms.stopPolling();
    else if (name == u"Timer2")
        engine.pollingTick();
    else if (name == u"cmdCom")
        ports.saveSettings(portPosition, ratePosition);
    else if (name == u"Combo1")
        ports.portChoice(portPosition);
    else if (const int row = rowOf(name, QStringLiteral("cmdREAD(")); row >= 0)
        forms.parameterRead(row, queryFields());
    else if (const int setRow = rowOf(name, QStringLiteral("cmdSet(")); setRow >= 0)
        forms.parameterWrite(setRow, {text(window::names::parameterBox(setRow)),
                                      text(window::names::kStationField)});
    else
        qFatal("EngineRig::click: no handler for %s", qPrintable(name));
}

// The lamp each step raises in the window.
void EngineRig::showStep(transactions::Step step) {
    using transactions::Step;
    // Only the latest colour is kept. WentOut and Answered both give green, so a test that must
    // tell them apart needs results or exchangesStarted as well.
    switch (step) {
    case Step::PortFoundOpen:
        m_lamp = QStringLiteral("yellow");
        break;
    case Step::WentOut:
    case Step::Answered:
        m_lamp = QStringLiteral("green");
        break;
    case Step::PortFoundClosed:
    case Step::Failed:
        m_lamp = QStringLiteral("red");
        break;
    }
}

// The window's own painting of a result, into the table.
void EngineRig::exchangeEnded(const transactions::Result &result) {
    results.push_back(result);
    paint(window::boxPaint(result));
    m_outcome = transactions::outcomeText(result.verdict);
}

// Grey is applied first and black last, so a box listed in both ends up black. For example, if
// boxes 0 to 3 are grey and box 1 is also black, only box 1 stays black.
void EngineRig::paint(const window::BoxPaint &paint) {
    for (const window::BoxRef &box : paint.grey)
        setColour(box, false);
    for (const auto &[box, value] : paint.values)
        m_texts[window::names::valueBox(box)] = value;
    if (paint.parameter)
        m_texts[window::names::parameterBox(paint.parameter->first)] = paint.parameter->second;
    // The address also goes into the station field, so the next query built by queryFields() uses
    // it.
    if (paint.address) {
        m_texts[window::names::addressBox(0)] = *paint.address;
        m_texts[window::names::kStationField] = *paint.address;
    }
    for (const window::BoxRef &box : paint.black)
        setColour(box, true);
}

// A group that is neither Value nor Parameter is treated as an address box, so a new group would
// need its own branch here.
void EngineRig::setColour(window::BoxRef box, bool current) {
    const QString name = box.group == window::BoxGroup::Value ? window::names::valueBox(box.index)
                         : box.group == window::BoxGroup::Parameter
                             ? window::names::parameterBox(box.index)
                             : window::names::addressBox(box.index);
    m_colours[name] = current ? QStringLiteral("black") : QStringLiteral("grey");
}

void EngineRig::showDataLength(const QString &text) {
    m_texts[window::names::kLengthField] = text;
}

void EngineRig::showStation(const QString &text) {
    m_texts[window::names::kStationField] = text;
}

// A position of -1 means that no entry is chosen and the stored text counts; showRateText() resets
// the position for that reason. Any other value must be a valid index into kRateEntries, as it is
// not checked here.
QString EngineRig::rateShown() const {
    return ratePosition >= 0 ? QString::fromLatin1(window::kRateEntries[ratePosition])
                             : m_texts.value(window::names::kRateList);
}

} // namespace testsupport
