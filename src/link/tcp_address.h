#pragma once

#include <QString>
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

} // namespace seriallink
