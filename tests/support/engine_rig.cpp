#include "engine_rig.h"

#include "link/port_names.h"
#include "window/control_names.h"
#include "window/control_table.h"
#include "window/port_lists.h"

namespace testsupport {

namespace {
// "cmdREAD(3)" gives 3 for the prefix "cmdREAD(".
int rowOf(const QString &name, const QString &prefix) {
    if (!name.startsWith(prefix) || !name.endsWith(u')'))
        return -1;
    return name.mid(prefix.size(), name.size() - prefix.size() - 1).toInt();
}
} // namespace

// The fields and labels start with the window's own start texts.
EngineRig::EngineRig() {
    for (const window::ControlRow &row : window::controlTable()) {
        if (row.text && (row.kind == window::Kind::Text || row.kind == window::Kind::Label ||
                         row.kind == window::Kind::MultiText))
            m_texts.insert(QString::fromLatin1(row.name), QString::fromUtf8(row.text));
    }
    QObject::connect(&engine.pollingTimer(), &transactions::PeriodicTimer::timeout, &comm,
                     [this] { tick(); });
}

void EngineRig::openAsAfterStartUp() {
    comm.forceOpen(true);
    state.PortReady = true;
    setText(window::names::kStationField, QStringLiteral("1"));
}

void EngineRig::setText(const QString &name, const QString &text) {
    m_texts[name] = text;
}

transactions::QueryFields EngineRig::queryFields() const {
    return {text(window::names::kStationField), text(window::names::kFunctionField),
            text(window::names::kStartField), text(window::names::kLengthField)};
}

void EngineRig::click(const QString &name) {
    if (name == u"comDoOnce")
        engine.dataQuery(queryFields());
    else if (name == u"cmdReadAdd")
        engine.addressRead();
    else if (name == u"cmdChangeID")
        engine.addressChange(
            {text(window::names::addressBox(0)), text(window::names::addressBox(1))});
    else if (name == u"cmdOneM")
        engine.startPolling(text(window::names::kPeriodField));
    else if (name == u"cmdStopOnce")
        engine.stopPolling();
    else if (name == u"Timer2")
        engine.pollingTick(queryFields());
    else if (name == u"cmdCom")
        ports.saveSettings(portPosition, ratePosition);
    else if (name == u"Combo1")
        ports.portChoice(portPosition);
    else if (const int row = rowOf(name, QStringLiteral("cmdREAD(")); row >= 0)
        engine.parameterRead(row, queryFields());
    else if (const int setRow = rowOf(name, QStringLiteral("cmdSet(")); setRow >= 0)
        engine.parameterWrite(setRow, {text(window::names::parameterBox(setRow)),
                                       text(window::names::kStationField)});
    else
        qFatal("EngineRig::click: no handler for %s", qPrintable(name));
}

void EngineRig::raiseLamp(transactions::Lamp lamp) {
    switch (lamp) {
    case transactions::Lamp::Red:
        m_lamp = QStringLiteral("red");
        break;
    case transactions::Lamp::Yellow:
        m_lamp = QStringLiteral("yellow");
        break;
    case transactions::Lamp::Green:
        m_lamp = QStringLiteral("green");
        break;
    }
}

// The window's own painting of a result, into the table.
void EngineRig::exchangeEnded(const transactions::Result &result) {
    results.push_back(result);
    paint(window::boxPaint(result, text(window::names::kStartField)));
    m_outcome = transactions::outcomeText(result.verdict);
}

void EngineRig::paint(const window::BoxPaint &paint) {
    for (const window::BoxRef &box : paint.grey)
        setColour(box, false);
    for (const auto &[box, value] : paint.values)
        m_texts[window::names::valueBox(box)] = value;
    if (paint.parameter)
        m_texts[window::names::parameterBox(paint.parameter->first)] = paint.parameter->second;
    if (paint.address) {
        m_texts[window::names::addressBox(0)] = *paint.address;
        m_texts[window::names::kStationField] = *paint.address;
    }
    for (const window::BoxRef &box : paint.black)
        setColour(box, true);
}

void EngineRig::setColour(window::BoxRef box, bool current) {
    const QString name = box.group == window::BoxGroup::Value ? window::names::valueBox(box.index)
                         : box.group == window::BoxGroup::Parameter
                             ? window::names::parameterBox(box.index)
                             : window::names::addressBox(box.index);
    m_colours[name] = current ? QStringLiteral("black") : QStringLiteral("grey");
}

void EngineRig::showLineEventCount(std::int32_t count) {
    m_texts[window::names::kReplyCounter] = QString::number(count);
}

void EngineRig::showPollCount(long long count) {
    m_texts[window::names::kPollCounter] = QString::number(count);
}

void EngineRig::showDataLength(const QString &text) {
    m_texts[window::names::kLengthField] = text;
}

void EngineRig::showStation(const QString &text) {
    m_texts[window::names::kStationField] = text;
}

QString EngineRig::rateShown() const {
    return ratePosition >= 0 ? QString::fromLatin1(window::kRateEntries[ratePosition])
                             : m_texts.value(window::names::kRateList);
}

} // namespace testsupport
