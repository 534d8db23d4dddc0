#include "window/port_summary.h"

#include "link/tcp_address.h"
#include <QCoreApplication>

#include <QStringList>

namespace window {

QString portSummary(const seriallink::PortEntry &entry) {
    if (entry.device.isEmpty())
        return QCoreApplication::translate("window", "没有设备");
    QStringList lines{entry.device};
    if (entry.info) {
        const seriallink::PortInfo &info = *entry.info;
        QStringList about;
        for (const QString &part : {info.description, info.manufacturer})
            if (!part.isEmpty() && !about.contains(part))
                about << part;
        if (!info.serialNumber.isEmpty())
            about << QStringLiteral("S/N ") + info.serialNumber;
        if (!about.isEmpty())
            lines << about.join(QStringLiteral(", "));
        if (!info.byIdPath.isEmpty())
            lines << info.byIdPath;
    }
    if (seriallink::isTcpAddress(entry.device))
        lines << QCoreApplication::translate("window", "串口网关（RTU over TCP），速率由网关设定");
    if (entry.fromEnvironment)
        lines << QCoreApplication::translate("window", "(RX4418K_COM 环境变量指定)");
    return lines.join(u'\n');
}

} // namespace window
