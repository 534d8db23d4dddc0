/*
 * Puts port data into words for tooltips, keeping no state and looking translations up at each
 * call. portSummary() describes one list entry, a fact per line, leaving out what is unknown.
 * portInUse() makes the line about the current port, and portListToolTip() sets such a line above
 * fixed advice.
 */
#include "window/port_summary.h"

#include "link/tcp_address.h"
#include <QCoreApplication>

#include <QStringList>

namespace window {

QString portSummary(const seriallink::PortEntry &entry) {
    // Without a device this is the whole text; the notes on where the entry came from are not
    // reached.
    if (entry.device.isEmpty())
        return QCoreApplication::translate("window", "没有设备");
    QStringList lines{entry.device};
    if (entry.info) {
        const seriallink::PortInfo &info = *entry.info;
        QStringList about;
        // A manufacturer equal to the description is named once: "USB Serial" for both, with
        // serial number A1, gives "USB Serial, S/N A1".
        for (const QString &part : {info.description, info.manufacturer})
            if (!part.isEmpty() && !about.contains(part))
                about << part;
        if (!info.serialNumber.isEmpty())
            about << QStringLiteral("S/N ") + info.serialNumber;
        // Joining an empty list would add a blank line to the tooltip.
        if (!about.isEmpty())
            lines << about.join(QStringLiteral(", "));
        if (!info.byIdPath.isEmpty())
            lines << info.byIdPath;
    }
    if (seriallink::isTcpAddress(entry.device))
        lines << QCoreApplication::translate("window", "串口网关（RTU over TCP），速率由网关设定");
    if (seriallink::isModbusTcpAddress(entry.device))
        lines << QCoreApplication::translate(
            "window", "Modbus TCP 网关，速率与线路时序由网关设定，回复时限即超时设置");
    if (entry.fromEnvironment)
        lines << QCoreApplication::translate("window", "(RX4418K_COM 环境变量指定)");
    if (entry.kept)
        lines << QCoreApplication::translate("window", "(保存设置时记下，见 comm.ports)");
    return lines.join(u'\n');
}

QString portInUse(std::int16_t port, const QString &device, bool open) {
    // Tested first, so no name is looked up for port 0 or below, whatever the other arguments say.
    if (port < 1)
        return QCoreApplication::translate("window", "没有打开的端口");
    const QString name = seriallink::portName(port);
    // Both values go into one arg() call, so a percent sign followed by a digit in the device is
    // not taken for a placeholder.
    if (open)
        return QCoreApplication::translate("window", "正在使用 %1：%2").arg(name, device);
    const QString shownDevice =
        device.isEmpty() ? QCoreApplication::translate("window", "没有设备") : device;
    return QCoreApplication::translate("window", "%1（%2）未打开").arg(name, shownDevice);
}

// The parameter hides the function of the same name: the line arrives finished, and no port is
// looked up here.
QString portListToolTip(const QString &portInUse) {
    return portInUse + u'\n' +
           QCoreApplication::translate(
               "window", "只有从列表中选择的端口才会打开。\n"
                         "其他设备（/dev/pts/N、tcp://主机:端口、mbtcp://主机[:端口][/单元号]）"
                         "用环境变量 RX4418K_COMn 指定为 COMn，\n"
                         "或用 rx4418k-tool --demo 试用虚拟传感器。");
}

} // namespace window
