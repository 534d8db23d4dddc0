#pragma once

#include "forms/fields.h"

namespace seriallink {
class SerialComponent;
}
namespace forms {
class Forms;
}
namespace window {
class MainWindow;
}

namespace app {

class PortSettings;
using window::MainWindow;

// The field texts each request reads, as they stand in the window.
forms::QueryFields queryFields(const MainWindow &window);
forms::ParameterWriteFields parameterWriteFields(const MainWindow &window, int row);
forms::AddressChangeFields addressChangeFields(const MainWindow &window);

// Connects every event of the window the system handles to its handler, all in one place:
// the buttons, the port list's choice and opening. Nothing else of the window (Combo2, the
// text boxes, resizing, closing) has a handler; the engine listens to the line and to its
// polling timer itself.
void bindEvents(MainWindow &window, forms::Forms &forms, PortSettings &portSettings,
                seriallink::SerialComponent &comm);

} // namespace app
