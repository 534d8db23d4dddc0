#include "forms/forms.h"

#include "forms/conversions.h"
#include "forms/messages.h"
#include "forms/readings.h"

namespace forms {

FormsView::~FormsView() = default;

namespace {
// Runs send with the request the reading holds, or tells the refusal.
template <class Request, class Send>
void sendOrTell(const Reading<Request> &reading, FormsView &view, Send send) {
    if (const auto *refusal = std::get_if<Refusal>(&reading))
        view.tell(refusal->message);
    else
        send(std::get<Request>(reading));
}
} // namespace

Forms::Forms(transactions::Transactions &engine, FormsView &view) : m_engine(engine), m_view(view) {
    m_engine.setPollSource([this] { return nextPoll(); });
    connect(&m_engine, &transactions::Transactions::readMetClosedPort, this,
            [this](const QString &why) { tellClosedPort(why); });
    connect(&m_engine, &transactions::Transactions::pollRefused, this,
            [this] { m_view.tell(m_pollRefusal); });
}

Forms::~Forms() {
    m_engine.setPollSource({});
}

void Forms::dataQuery(const QueryFields &fields) {
    sendOrTell(forms::dataQuery(fields), m_view,
               [this](const transactions::RegisterRead &query) { m_engine.readRegisters(query); });
}

void Forms::parameterRead(int row, const QueryFields &fields) {
    m_engine.readParameter(forms::parameterRead(row, fields));
}

void Forms::parameterWrite(int row, const ParameterWriteFields &fields) {
    sendOrTell(
        forms::parameterWrite(row, fields), m_view,
        [this](const transactions::ParameterWrite &write) { m_engine.writeParameter(write); });
}

void Forms::addressRead() {
    m_engine.readAddress();
}

void Forms::addressChange(const AddressChangeFields &fields) {
    sendOrTell(
        forms::addressChange(fields), m_view,
        [this](const transactions::AddressChange &change) { m_engine.changeAddress(change); });
}

void Forms::startPolling(const QString &periodText) {
    m_engine.restartCounters();
    sendOrTell(pollingPeriod(periodText), m_view,
               [this](std::chrono::milliseconds period) { m_engine.startPolling(period); });
}

void Forms::stopPolling() {
    m_engine.stopPolling();
}

// Nothing while a message is in front of the operator: its box's nested event loop delivers
// the ticks, and a second box must not stack on the first.
std::optional<transactions::Poll> Forms::nextPoll() {
    if (m_view.telling())
        return std::nullopt;
    QueryFields fields = m_view.queryFields();
    const QString length = fields.length;
    const transactions::Poll poll = pollOf(fields, m_pollRefusal);
    if (fields.length != length)
        m_view.showDataLength(fields.length);
    return poll;
}

// The message stays as it is; below it, the device and why it is not open.
void Forms::tellClosedPort(const QString &why) {
    const QString message = messages::shown(messages::kPortNotOpen);
    m_view.tell(why.isEmpty() ? message : message + u'\n' + why);
}

} // namespace forms
