#pragma once

#include <QString>

namespace seriallink {

// Why a port is not open, as far as the system tells.
enum class OpenFailure {
    NoDevice,         // the port number names no device
    NotFound,         // no such device
    PermissionDenied, // the user may not open it
    Busy,             // another program holds it
    NotSerial,        // the path is not a serial device
    Gone,             // the device went away while open
    Other,
};

// One line with the device and the reason, and for a refused permission a second line with
// the fix: membership of the group that owns the device (group may be empty when unknown).
QString openFailureText(OpenFailure failure, const QString &device, const QString &reason,
                        const QString &group);

} // namespace seriallink
