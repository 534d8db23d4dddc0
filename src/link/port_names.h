#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace seriallink {

// A serial port present on the machine, as the system describes it.
struct PortInfo {
    QString device; // "/dev/ttyUSB0"
    QString description;
    QString manufacturer;
    QString serialNumber;
    QString byIdPath; // "/dev/serial/by-id/usb-…", a name that stays across replugs; may be empty
};

// What port number n stands for.
struct PortEntry {
    QString device;               // empty: no device is there
    std::optional<PortInfo> info; // when the device is a port present on the machine
    bool fromEnvironment = false; // named by RX4418K_COM<n>
    bool kept = false;            // named by the device kept when the settings were saved
};

// Port numbers 1 to count, on Linux and other Unix systems: port n is the device named by the
// environment variable RX4418K_COM<n> when that is set; the other numbers take the ports
// present, in a stable order: on-board UARTs (ttyS, ttyAMA) by their number first, then USB
// and ACM adapters by their /dev/serial/by-id name (by device name where they have none), so
// that two adapters keep their numbers across replugs. A port already named by a variable is
// not given a second number; a number left over has no device. A port that no variable names
// but that has a kept device (below) is that device, as if a variable named it.
std::vector<PortEntry> mapPorts(const QList<PortInfo> &present,
                                const QMap<int, QString> &environment, int count,
                                const QMap<int, QString> &kept = {});

// The ports present now, with their by-id names.
QList<PortInfo> presentPorts();
// The RX4418K_COM<n> variables set, for n from 1 to count.
QMap<int, QString> environmentPorts(int count);

// The devices the window kept for ports a variable named when their settings were saved, in
// effect for this run wherever no variable names the port. The window sets them at start-up;
// elsewhere there are none.
void setKeptPorts(const QMap<int, QString> &kept);
const QMap<int, QString> &keptPorts();

// What ports 1 to count are now. On Windows port n is COMn; elsewhere as mapPorts() says.
std::vector<PortEntry> portEntries(int count);
PortEntry portEntry(std::int16_t port);
// The device behind port n; empty when there is none.
QString portDevice(std::int16_t port);

// The /dev/serial/by-id name of a device (the device itself when it is one); empty where it
// has none.
QString byIdPath(const QString &device);

// The ports as a table, one line each after a heading: COMn, device, description, by-id path;
// "-" where there is nothing.
QString portTable(const std::vector<PortEntry> &entries);

// The name of port n: "COM1" for port 1.
QString portName(std::int16_t port);

// The ports the tool names, "COM1" to "COM16".
inline constexpr std::int16_t kNamedPorts = 16;

} // namespace seriallink
