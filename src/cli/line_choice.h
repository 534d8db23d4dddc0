#pragma once

#include "link/port_component.h"
#include "link/port_names.h"

#include <QString>
#include <optional>

namespace cli {

class Output;

// The port and rate a command runs on.
struct Line {
    QString device; // a path given on the command line, else the port number's device
    int port = 0;
    int baud = 9600;
    QString name() const { return device.isEmpty() ? seriallink::portName(qint16(port)) : device; }
};

// Port and rate as the window has them saved, unless the command line says otherwise
// (portOption, baudOption; empty: as saved). A saved file that is wrong is told once, with
// what is used instead; without a port to use, the status is a usage error.
std::optional<Line> chooseLine(const QString &portOption, const QString &baudOption, Output &out,
                               int *status);

// Opens the port as the window's port choice does: settings first, then the open, after which
// every byte is shown until a request awaits its reply. A gateway's connection is waited for
// here, in the event loop, so that one that cannot be made is a port that did not open.
bool openLine(seriallink::PortComponent &comm, const Line &line);

} // namespace cli
