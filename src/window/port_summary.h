#pragma once

#include "link/port_names.h"

#include <QString>

namespace window {

// A port's entry in a few lines, for its tooltip in the port list: the device, what the system
// says of it, its by-id path, and whether a variable named it.
QString portSummary(const seriallink::PortEntry &entry);

// One line naming the port the window uses and the device behind it, open or not; a port
// below 1 is none.
QString portInUse(std::int16_t port, const QString &device, bool open);

// The port list's own tooltip: the port in use, then how other devices are named, so that
// text typed into the list cannot pass for the port.
QString portListToolTip(const QString &portInUse);

} // namespace window
