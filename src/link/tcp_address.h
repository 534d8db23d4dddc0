#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace seriallink {

// A gateway that carries the line's bytes over TCP as they are ("RTU over TCP"), named as
// tcp://HOST:PORT wherever a device path goes; an IPv6 host is written in brackets.
struct TcpAddress {
    QString host;
    quint16 port = 0;
};

inline const QString kTcpScheme = QStringLiteral("tcp://");

// Whether a device name is a gateway's address (well formed or not).
bool isTcpAddress(const QString &device);
// The host and port of tcp://HOST:PORT; empty when the name is not one (no host, a port
// outside 1 to 65535).
std::optional<TcpAddress> tcpAddress(const QString &device);

// A gateway that converts: Modbus TCP on the network side, the RTU line behind it, named as
// mbtcp://HOST[:PORT][/UNIT]. The port is 502 unless given; without a unit id each request
// goes to the unit of its own station, with one every request goes to that unit.
struct ModbusTcpAddress {
    TcpAddress target;
    std::optional<std::uint8_t> unit;
};

inline const QString kModbusTcpScheme = QStringLiteral("mbtcp://");

bool isModbusTcpAddress(const QString &device);
// Empty when the name is not one: no host, a port outside 1 to 65535, a unit id outside 0 to
// 255.
std::optional<ModbusTcpAddress> modbusTcpAddress(const QString &device);

// Either kind of gateway address, well formed or not.
inline bool isGatewayAddress(const QString &device) {
    return isTcpAddress(device) || isModbusTcpAddress(device);
}

} // namespace seriallink
