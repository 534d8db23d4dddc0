#include "app/engine_line_requests.h"

#include "app/session_records.h"
#include "link/link_state.h"
#include "link/serial_component.h"
#include "transactions/transactions.h"
#include "window/control_names.h"
#include "window/main_window.h"

#include <QWidget>
#include <algorithm>
#include <cmath>

namespace app {

namespace {
namespace names = window::names;

// The main window's controls that send a request or change the port.
QStringList sendingControls() {
    QStringList controls{names::kQueryButton,       names::kPollButton, names::kChangeAddressButton,
                         names::kReadAddressButton, names::kSaveButton, names::kPortList};
    for (int row = 0; row < 5; ++row)
        controls << names::readButton(row) << names::writeButton(row);
    return controls;
}

// A line view's request waits as a scan's probe does: 100 ms for its first byte, and never
// less than the request and reply need on the wire at this rate, with the silence and a margin.
std::chrono::milliseconds probeTime(int baud) {
    constexpr double kMarginMs = 20;
    constexpr std::chrono::milliseconds kProbe{100};
    if (baud <= 0)
        return kProbe;
    const double wireMs = (8 + 7) * 10.0 * 1000 / baud;
    const double silenceMs = baud > 19200 ? 1.75 : 3.5 * 11 * 1000 / baud;
    return std::max(kProbe, std::chrono::milliseconds(
                                static_cast<long long>(std::ceil(wireMs + silenceMs + kMarginMs))));
}

transactions::QueryFields luxQuery(int station) {
    return {QString::number(station), QStringLiteral("3"), QStringLiteral("0"),
            QStringLiteral("1")};
}
} // namespace

EngineLineRequests::EngineLineRequests(transactions::Display &main, SessionRecords &records,
                                       window::MainWindow &window,
                                       const seriallink::LinkState &link,
                                       seriallink::SerialComponent &comm)
    : m_main(main), m_records(records), m_window(window), m_link(link), m_comm(comm) {}

bool EngineLineRequests::mainPolling() const {
    return m_engine && m_engine->pollingTimer().isActive();
}

bool EngineLineRequests::take() {
    if (!m_engine || m_taken || mainPolling() || m_engine->awaitingReply())
        return false;
    m_taken = true;
    holdMainControls(true);
    m_engine->setReplyBound(transactions::Transactions::ReplyBound::FirstByte);
    m_rate = portRate();
    m_engine->setReplyTime(probeTime(m_rate));
    return true;
}

void EngineLineRequests::giveBack() {
    if (!m_taken)
        return;
    m_taken = false;
    useRate(portRate());
    holdMainControls(false);
    m_engine->setReplyBound(transactions::Transactions::ReplyBound::WholeReply);
    m_engine->setReplyTime(transactions::Transactions::kReplyTime);
}

int EngineLineRequests::portRate() const {
    return m_link.CommRate;
}

// Only a rate the line view chose differs from the port's; a gateway's line keeps its own.
void EngineLineRequests::useRate(int baud) {
    if (baud != m_rate && baud > 0)
        m_comm.setSettings(seriallink::SerialSettings{baud});
    m_rate = baud;
    m_engine->setReplyTime(probeTime(baud));
}

void EngineLineRequests::holdMainControls(bool held) {
    for (const QString &name : sendingControls())
        if (QWidget *control = m_window.control(name))
            control->setEnabled(!held);
}

// True when the engine took the request: its result follows. A request it neither sent nor
// ended still ends, so that the line view never waits for nothing.
template <typename Send> bool EngineLineRequests::reported(Send send) {
    const int before = m_reports;
    send();
    if (m_reports != before || m_engine->awaitingReply())
        return true;
    return false;
}

void EngineLineRequests::query(int station) {
    if (!m_taken || reported([&] { m_engine->dataQuery(luxQuery(station)); }))
        return;
    transactions::Result refused;
    refused.request.kind = transactions::RequestKind::DataQuery;
    refused.request.station = std::uint8_t(station);
    refused.verdict.outcome = transactions::Outcome::PortNotOpen;
    deliver(refused);
}

void EngineLineRequests::readAddress() {
    if (!m_taken || reported([&] { m_engine->addressRead(); }))
        return;
    transactions::Result refused;
    refused.request.kind = transactions::RequestKind::AddressRead;
    refused.verdict.outcome = transactions::Outcome::PortNotOpen;
    deliver(refused);
}

bool EngineLineRequests::changeAddress(const QString &present, const QString &target) {
    return m_taken && reported([&] { m_engine->addressChange({present, target}); });
}

void EngineLineRequests::showReceived(const QString &text) {
    if (!m_taken)
        m_main.showReceived(text);
}

void EngineLineRequests::showReceivedHeader(const std::optional<codec::MbapHeader> &header) {
    if (!m_taken)
        m_main.showReceivedHeader(header);
}

void EngineLineRequests::showCommand(const QString &text) {
    if (!m_taken)
        m_main.showCommand(text);
}

void EngineLineRequests::raiseLamp(transactions::Lamp lamp) {
    if (!m_taken)
        m_main.raiseLamp(lamp);
}

void EngineLineRequests::showLineEventCount(std::int32_t count) {
    if (!m_taken)
        m_main.showLineEventCount(count);
}

void EngineLineRequests::showPollCount(long long count) {
    if (!m_taken)
        m_main.showPollCount(count);
}

void EngineLineRequests::showDataLength(const QString &text) {
    if (!m_taken)
        m_main.showDataLength(text);
}

// The journal keeps each address change, whoever asked for it.
void EngineLineRequests::exchangeStarted(const transactions::Exchange &exchange) {
    if (!m_taken) {
        m_main.exchangeStarted(exchange);
        return;
    }
    ++m_reports;
    if (exchange.request().kind == transactions::RequestKind::AddressChange)
        m_records.exchangeStarted();
}

void EngineLineRequests::exchangeEnded(const transactions::Result &result) {
    if (!m_taken) {
        m_main.exchangeEnded(result);
        return;
    }
    ++m_reports;
    if (result.request.kind == transactions::RequestKind::AddressChange)
        m_records.exchangeEnded(result);
    deliver(result);
}

void EngineLineRequests::foreignFrameHeard(const transactions::Verdict &verdict) {
    if (!m_taken)
        m_main.foreignFrameHeard(verdict);
}

// After the engine's own handling has run to its end, never inside the request that asked.
void EngineLineRequests::deliver(const transactions::Result &result) {
    QMetaObject::invokeMethod(
        this, [this, result] { Q_EMIT ended(result); }, Qt::QueuedConnection);
}

} // namespace app
