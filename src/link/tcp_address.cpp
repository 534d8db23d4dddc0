#include "link/tcp_address.h"

namespace seriallink {

bool isTcpAddress(const QString &device) {
    return device.startsWith(kTcpScheme, Qt::CaseInsensitive);
}

std::optional<TcpAddress> tcpAddress(const QString &device) {
    if (!isTcpAddress(device))
        return std::nullopt;
    const QString rest = device.mid(kTcpScheme.size());
    const qsizetype colon = rest.lastIndexOf(u':');
    if (colon <= 0)
        return std::nullopt;
    QString host = rest.left(colon);
    if (host.startsWith(u'[') && host.endsWith(u']'))
        host = host.mid(1, host.size() - 2);
    else if (host.contains(u':') || host.contains(u'[') || host.contains(u']'))
        return std::nullopt; // an IPv6 host needs its brackets
    bool ok = false;
    const uint port = rest.mid(colon + 1).toUInt(&ok);
    if (!ok || port < 1 || port > 65535 || host.isEmpty() || host.contains(u'/') ||
        host.contains(u' '))
        return std::nullopt;
    return TcpAddress{host, static_cast<quint16>(port)};
}

} // namespace seriallink
