/*
 * Builds and connects the parts of one run, then starts them. The engine's reports go to the
 * display, the records and the port settings, and a reopened port is passed on to the port
 * settings.
 */
#include "app/tool_session.h"

#include "app/bindings.h"

namespace app {

namespace {
std::unique_ptr<window::MessageBoxes> boxesUnless(window::OperatorMessages *given,
                                                  QWidget *parent) {
    return given ? nullptr : std::make_unique<window::MessageBoxes>(parent);
}
} // namespace

// Members are built in the header's order: m_records comes before m_transactions, so its polling
// test must not be called during construction. It also comes before m_portSettings, which is why
// settingsPath may be moved from there.
ToolSession::ToolSession(seriallink::SerialComponent &comm, window::OperatorMessages *messages,
                         QString settingsPath)
    : m_comm(comm), m_ownMessages(boxesUnless(messages, &m_window)),
      m_messages(messages ? *messages : *m_ownMessages),
      m_records(m_window, m_display, m_messages, comm, settingsPath,
                [this] { return m_transactions.pollingTimer().isActive(); }),
      m_portSettings(m_state, m_display, comm, m_messages, std::move(settingsPath)),
      m_transactions(m_state, comm) {
    m_display.listenTo(m_transactions);
    m_records.listenTo(m_transactions);
    m_portSettings.listenTo(m_transactions);
    app::bindEvents(m_window, m_forms, m_portSettings, m_comm);
    QObject::connect(&m_reopening, &seriallink::Reopening::reopened, &m_window,
                     [this] { m_portSettings.portCameBack(); });
}

void ToolSession::start() {
    m_portSettings.startUp();
    m_window.centreOnScreen();
    m_window.show();
}

void ToolSession::startOn(std::int16_t port, std::int16_t rate) {
    m_portSettings.startUpOn(port, rate);
    m_window.centreOnScreen();
    m_window.show();
}

} // namespace app
