/*
 * Parses the two forms of gateway address into host, port and, for the converting kind, a unit id.
 * The scheme tests look at the prefix alone, ignoring case. The parsers cut the scheme off and
 * share hostAndPort(), which insists on a port for tcp and falls back to 502 for mbtcp.
 */
#include "link/tcp_address.h"

namespace seriallink {

namespace {

// HOST:PORT, or HOST alone where a port is understood; an IPv6 host in brackets.
std::optional<TcpAddress> hostAndPort(const QString &text, std::optional<quint16> defaultPort) {
    // A colon separates a port only when it follows the last bracket: it does in [::1]:502 (5 > 4)
    // but not in [::1] (2 < 4). With neither character present both are -1, which also means no
    // port.
    const qsizetype closing = text.lastIndexOf(u']');
    const qsizetype colon = text.lastIndexOf(u':');
    const bool hasPort = colon > closing;
    if (!hasPort && !defaultPort)
        return std::nullopt;
    QString host = hasPort ? text.left(colon) : text;
    if (host.startsWith(u'[') && host.endsWith(u']'))
        host = host.mid(1, host.size() - 2);
    else if (host.contains(u':') || host.contains(u'[') || host.contains(u']'))
        return std::nullopt; // an IPv6 host needs its brackets
    if (host.isEmpty() || host.contains(u'/') || host.contains(u' '))
        return std::nullopt;
    if (!hasPort)
        return TcpAddress{host, *defaultPort};
    // An empty port, as in "gw:", fails the conversion instead of taking the default.
    bool ok = false;
    const uint port = text.mid(colon + 1).toUInt(&ok);
    if (!ok || port < 1 || port > 65535)
        return std::nullopt;
    return TcpAddress{host, static_cast<quint16>(port)};
}

} // namespace

bool isTcpAddress(const QString &device) {
    return device.startsWith(kTcpScheme, Qt::CaseInsensitive);
}

std::optional<TcpAddress> tcpAddress(const QString &device) {
    if (!isTcpAddress(device))
        return std::nullopt;
    return hostAndPort(device.mid(kTcpScheme.size()), std::nullopt);
}

bool isModbusTcpAddress(const QString &device) {
    return device.startsWith(kModbusTcpScheme, Qt::CaseInsensitive);
}

std::optional<ModbusTcpAddress> modbusTcpAddress(const QString &device) {
    constexpr quint16 kStandardPort = 502;
    if (!isModbusTcpAddress(device))
        return std::nullopt;
    QString rest = device.mid(kModbusTcpScheme.size());
    ModbusTcpAddress address;
    const qsizetype slash = rest.indexOf(u'/');
    // The unit comes off first because hostAndPort() refuses a slash: "gw:1502/7" gives unit 7 and
    // leaves "gw:1502". A slash with no number after it fails.
    if (slash >= 0) {
        bool ok = false;
        const uint unit = rest.mid(slash + 1).toUInt(&ok);
        if (!ok || unit > 255)
            return std::nullopt;
        address.unit = static_cast<std::uint8_t>(unit);
        rest.truncate(slash);
    }
    const auto target = hostAndPort(rest, kStandardPort);
    if (!target)
        return std::nullopt;
    address.target = *target;
    return address;
}

} // namespace seriallink
