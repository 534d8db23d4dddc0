#pragma once

namespace seriallink {
class PortSettings;
class SerialComponent;
} // namespace seriallink
namespace transactions {
class Transactions;
}

namespace window {

class MainWindow;

// Connects every event the system handles to its handler, all in one place: the buttons,
// the port list's choice, the polling timer and the component's OnComm. Nothing else of
// the window (Combo2, the text boxes, resizing, closing) has a handler.
void bindEvents(MainWindow &window, transactions::Transactions &transactions,
                seriallink::PortSettings &portSettings, seriallink::SerialComponent &comm);

} // namespace window
