#include "app/engine_line_requests.h"

#include "codec/frame.h"
#include "forms/readings.h"
#include "link/link_state.h"
#include "link/serial_component.h"
#include "survey/probe_time.h"
#include "transactions/transactions.h"
#include "window/window_display.h"

namespace app {

EngineLineRequests::EngineLineRequests(transactions::Transactions &engine,
                                       window::WindowDisplay &display,
                                       const seriallink::LinkState &link,
                                       seriallink::SerialComponent &comm)
    : m_engine(engine), m_display(display), m_link(link), m_comm(comm) {
    connect(&m_engine, &transactions::Transactions::exchangeEnded, this,
            [this](const transactions::Result &result) {
                if (result.request.requester == transactions::Requester::LineView)
                    deliver(result);
            });
}

bool EngineLineRequests::mainPolling() const {
    return m_engine.pollingTimer().isActive();
}

bool EngineLineRequests::take() {
    if (m_taken || mainPolling() || m_engine.awaitingReply())
        return false;
    m_taken = true;
    m_display.yieldLine(true);
    m_engine.setReplyBound(transactions::Transactions::ReplyBound::FirstByte);
    m_rate = portRate();
    m_engine.setReplyTime(survey::scanProbeTime(reach(), m_rate));
    return true;
}

void EngineLineRequests::giveBack() {
    if (!m_taken)
        return;
    m_taken = false;
    useRate(portRate());
    m_display.yieldLine(false);
    m_engine.setReplyBound(transactions::Transactions::ReplyBound::WholeReply);
    m_engine.setReplyTime(transactions::Transactions::kReplyTime);
}

int EngineLineRequests::portRate() const {
    return m_link.CommRate;
}

survey::Reach EngineLineRequests::reach() const {
    return survey::reachOf(m_comm);
}

// Only a rate the line view chose differs from the port's; a gateway's line keeps its own.
void EngineLineRequests::useRate(int baud) {
    if (baud != m_rate && baud > 0)
        m_comm.setSettings(seriallink::SerialSettings{baud});
    m_rate = baud;
    m_engine.setReplyTime(survey::scanProbeTime(reach(), baud));
}

// Each request the engine takes ends in a result, a closed port's too.
void EngineLineRequests::query(int station) {
    if (m_taken)
        m_engine.readRegisters({std::uint8_t(station), codec::kReadHoldingRegisters, 0, 1, 0},
                               transactions::Requester::LineView);
}

void EngineLineRequests::readAddress() {
    if (m_taken)
        m_engine.readAddress(transactions::Requester::LineView);
}

// The address change's own tests and messages, as the window's fields would have them.
bool EngineLineRequests::changeAddress(const QString &present, const QString &target) {
    if (!m_taken)
        return false;
    const auto reading = forms::addressChange({present, target});
    if (const auto *refusal = std::get_if<forms::Refusal>(&reading)) {
        m_display.tell(refusal->message);
        return false;
    }
    m_engine.changeAddress(std::get<transactions::AddressChange>(reading),
                           transactions::Requester::LineView);
    return true;
}

// After the engine's own handling has run to its end, never inside the request that asked.
void EngineLineRequests::deliver(const transactions::Result &result) {
    QMetaObject::invokeMethod(
        this, [this, result] { Q_EMIT ended(result); }, Qt::QueuedConnection);
}

} // namespace app
