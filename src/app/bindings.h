#pragma once

#include "transactions/fields.h"

namespace seriallink {
class SerialComponent;
}
namespace transactions {
class Transactions;
}
namespace window {
class MainWindow;
}

namespace app {

class PortSettings;
using window::MainWindow;

// The field texts each request reads, as they stand in the window.
transactions::QueryFields queryFields(const MainWindow &window);
transactions::ParameterWriteFields parameterWriteFields(const MainWindow &window, int row);
transactions::AddressChangeFields addressChangeFields(const MainWindow &window);

// Connects every event of the window the system handles to its handler, all in one place:
// the buttons, the port list's choice and opening, and the polling timer. Nothing else of the
// window (Combo2, the text boxes, resizing, closing) has a handler; the engine listens to the
// line itself.
void bindEvents(MainWindow &window, transactions::Transactions &transactions,
                PortSettings &portSettings, seriallink::SerialComponent &comm);

} // namespace app
