#pragma once

#include <QString>
#include <optional>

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
    // A gateway's address (tcp://HOST:PORT) and its connection.
    NotAnAddress,      // the name is not tcp://HOST:PORT
    HostNotFound,      // the host name does not resolve
    ConnectionRefused, // nothing listens at that port
    NoRoute,           // the network cannot reach the host
    TimedOut,          // no answer to the connection within the connect time
    Dropped,           // the gateway closed the connection, or it broke
};

// Who may open a device node: its owner, its group and their names, and its mode bits.
struct DeviceAccess {
    unsigned uid = 0;
    unsigned gid = 0;
    unsigned mode = 0; // the permission bits, 0660 and the like
    QString ownerName;
    QString groupName;
};

// The fix for a refused permission. Joining the device's group helps only where that group
// may read and write it and is not root; otherwise (a device only its owner may open, one of
// the root group, or one that could not be looked at) the administrator must grant access.
QString permissionHint(const std::optional<DeviceAccess> &node);

// One line with the device and the reason, and for a refused permission a second line with
// the fix for the device node as it stands (node empty when it could not be looked at).
QString openFailureText(OpenFailure failure, const QString &device, const QString &reason,
                        const std::optional<DeviceAccess> &node = std::nullopt);

} // namespace seriallink
