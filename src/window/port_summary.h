#pragma once

#include "link/port_names.h"

#include <QString>

namespace window {

// A port's entry in a few lines, for its tooltip in the port list: the device, what the system
// says of it, its by-id path, and whether a variable named it.
QString portSummary(const seriallink::PortEntry &entry);

} // namespace window
