#pragma once

#include "app/engine_line_requests.h"
#include "app/line_companion.h"
#include "app/port_settings.h"
#include "forms/forms.h"
#include "link/reopening.h"
#include "link/serial_component.h"
#include "transactions/transactions.h"
#include "window/main_window.h"
#include "window/message_boxes.h"
#include "window/operator_messages.h"
#include "window/session_records.h"
#include "window/window_display.h"

#include <memory>

namespace app {

// Everything one run of the tool holds: the serial component, the link's state, the window
// and its display adapter, the port handlers, the engine and the bindings between them. The
// component is not the window's: it is handed in, so tests run the very same wiring over a
// pty or a test double.
class ToolSession {
public:
    ToolSession(seriallink::SerialComponent &comm, window::OperatorMessages *messages,
                QString settingsPath);

    // Start-up, then the window on screen.
    void start();
    // The same on a port and rate given for this run, comm.set left alone (--demo).
    void startOn(std::int16_t port, std::int16_t rate);

    window::MainWindow &window() { return m_window; }
    seriallink::LinkState &state() { return m_state; }
    app::PortSettings &portSettings() { return m_portSettings; }
    transactions::Transactions &transactions() { return m_transactions; }
    forms::Forms &forms() { return m_forms; }
    window::SessionRecords &records() { return m_records; }
    LineCompanion &line() { return m_line; }

private:
    seriallink::SerialComponent &m_comm;
    seriallink::LinkState m_state;
    window::MainWindow m_window;
    std::unique_ptr<window::MessageBoxes> m_ownMessages;
    window::OperatorMessages &m_messages;
    window::WindowDisplay m_display{m_window, m_messages};
    window::SessionRecords m_records;
    app::PortSettings m_portSettings;
    transactions::Transactions m_transactions;
    forms::Forms m_forms{m_transactions, m_display};
    // The line view's requests go through the same engine, one in flight on the line.
    EngineLineRequests m_lineRequests{m_transactions, m_display, m_state, m_comm};
    LineCompanion m_line{m_window, m_lineRequests, m_records, m_messages};
    // While polling, a device that went away is opened again and polling goes on by itself.
    seriallink::Reopening m_reopening{m_comm,
                                      [this] { return m_transactions.pollingTimer().isActive(); }};
};

} // namespace app
