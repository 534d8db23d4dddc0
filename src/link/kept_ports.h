#pragma once

#include <QMap>
#include <QString>

namespace seriallink {

// comm.ports, beside comm.set: the devices kept for ports that RX4418K_COM<n> named when the
// window's settings were saved, one line each in the variable's own form
// ("RX4418K_COM2=tcp://192.168.1.50:4001"), so that the saved port means the same device at
// the next start without the variable. comm.set itself stays the port and the rate alone.
QString keptPortsPath(const QString &settingsPath);

// The devices kept for ports 1 to 16. Lines of any other form are passed over; a file that is
// missing or not a regular file keeps nothing.
QMap<int, QString> readKeptPorts(const QString &path);

// Keeps a device for a port: its line is replaced, or added, every other line left as it was;
// the file is replaced as a whole, so a crash leaves the old one. A device with a line end in
// its name is refused (it would forge a line). On failure, error (when given) says why.
bool keepPort(const QString &path, int port, const QString &device, QString *error = nullptr);

} // namespace seriallink
