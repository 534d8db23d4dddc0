/*
 * Works out which device each port number stands for and prints the result as a table.
 * presentPorts() and environmentPorts() gather what the system and the variables say, keptPorts()
 * adds the devices set through setKeptPorts(), and mapPorts() merges them without touching the
 * system itself. Nothing but the kept table is remembered between calls, so each lookup sees the
 * ports and variables of that moment. On Windows the numbers translate straight to COM names.
 */
#include "link/port_names.h"

#include "link/tcp_address.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSerialPortInfo>
#include <QtGlobal>
#include <algorithm>

namespace seriallink {

namespace {

const QString kByIdFolder = QStringLiteral("/dev/serial/by-id");

// On-board UARTs sort by their number, before every adapter.
std::optional<int> onBoardNumber(const QString &device) {
    static const QRegularExpression uart(QStringLiteral(R"(/tty(S|AMA)(\d+)$)"));
    const QRegularExpressionMatch match = uart.match(device);
    if (!match.hasMatch())
        return std::nullopt;
    // The offset puts ttyAMA after ttyS: ttyS3 gives 3, ttyAMA0 gives 1000.
    return match.captured(2).toInt() + (match.captured(1) == u"AMA" ? 1000 : 0);
}

bool comesFirst(const PortInfo &a, const PortInfo &b) {
    const auto uartA = onBoardNumber(a.device), uartB = onBoardNumber(b.device);
    // With one UART in the pair, that one comes first; with two, the lower number does.
    if (uartA || uartB)
        return uartA && (!uartB || *uartA < *uartB);
    // Both kinds of key are compared as plain text, so an adapter with a /dev/serial/by-id name
    // sorts before one known only as /dev/ttyUSB0, "s" coming before "t".
    const QString keyA = a.byIdPath.isEmpty() ? a.device : a.byIdPath;
    const QString keyB = b.byIdPath.isEmpty() ? b.device : b.byIdPath;
    return keyA < keyB;
}

// /dev/serial/by-id/<name> -> the device it points to.
QMap<QString, QString> byIdNames() {
    QMap<QString, QString> names;
    // The links lead to device nodes, which QDir lists only when System is asked for.
    const QFileInfoList links = QDir(kByIdFolder).entryInfoList(QDir::System | QDir::Files);
    for (const QFileInfo &link : links)
        names.insert(link.canonicalFilePath(), link.absoluteFilePath());
    return names;
}

// A control character in a name (a newline in RX4418K_COM1, say) would start a row of its own
// in the table; it is shown as \xHH instead.
QString printable(const QString &text) {
    QString shown;
    for (const QChar c : text) {
        // A newline becomes \x0a. Two digits is the least width, so the line separator U+2028
        // comes out as \x2028.
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator)
            shown += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            shown += c;
    }
    return shown;
}

} // namespace

std::vector<PortEntry> mapPorts(const QList<PortInfo> &present,
                                const QMap<int, QString> &environmentOnly, int count,
                                const QMap<int, QString> &kept) {
    QMap<int, QString> environment = environmentOnly;
    for (auto it = kept.cbegin(); it != kept.cend(); ++it) {
        // A variable wins over a kept device for the same number, and an empty kept device leaves
        // the number open for a present port.
        if (!environment.contains(it.key()) && !it.value().isEmpty())
            environment.insert(it.key(), it.value());
    }
    QList<PortInfo> free;
    for (const PortInfo &port : present) {
        if (!environment.values().contains(port.device))
            free << port;
    }
    std::stable_sort(free.begin(), free.end(), comesFirst);
    std::vector<PortEntry> entries(static_cast<std::size_t>(std::max(count, 0)));
    qsizetype next = 0;
    // With ttyUSB0 and ttyUSB1 present, a variable giving port 1 to /dev/ttyUSB1 and a count of 3,
    // port 1 is ttyUSB1, port 2 takes ttyUSB0 as the first free one, and port 3 keeps an empty
    // device.
    for (int n = 1; n <= count; ++n) {
        PortEntry &entry = entries[static_cast<std::size_t>(n - 1)];
        if (environment.contains(n)) {
            entry.device = environment.value(n);
            entry.fromEnvironment = environmentOnly.contains(n);
            entry.kept = !entry.fromEnvironment;
            // A named device that is not present, such as a gateway address, keeps its name but
            // gets no info.
            for (const PortInfo &port : present) {
                if (port.device == entry.device)
                    entry.info = port;
            }
        } else if (next < free.size()) {
            entry.info = free[next++];
            entry.device = entry.info->device;
        }
    }
    return entries;
}

QList<PortInfo> presentPorts() {
    const QMap<QString, QString> byId = byIdNames();
    QList<PortInfo> ports;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts()) {
        const QString device = info.systemLocation();
        ports << PortInfo{device, info.description(), info.manufacturer(), info.serialNumber(),
                          byId.value(QFileInfo(device).canonicalFilePath())};
    }
    return ports;
}

QMap<int, QString> environmentPorts(int count) {
    QMap<int, QString> named;
    for (int n = 1; n <= count; ++n) {
        const QByteArray variable = "RX4418K_COM" + QByteArray::number(n);
        const QString device = qEnvironmentVariable(variable.constData());
        // A variable set to nothing counts as not set.
        if (!device.isEmpty())
            named.insert(n, device);
    }
    return named;
}

namespace {
QMap<int, QString> &keptTable() {
    static QMap<int, QString> kept;
    return kept;
}
} // namespace

void setKeptPorts(const QMap<int, QString> &kept) {
    // Replaces the whole table; earlier entries are not merged in.
    keptTable() = kept;
}

const QMap<int, QString> &keptPorts() {
    return keptTable();
}

std::vector<PortEntry> portEntries(int count) {
#ifdef Q_OS_WIN
    std::vector<PortEntry> entries;
    for (int n = 1; n <= count; ++n)
        entries.push_back({portName(static_cast<std::int16_t>(n)), std::nullopt, false});
    return entries;
#else
    return mapPorts(presentPorts(), environmentPorts(count), count, keptPorts());
#endif
}

PortEntry portEntry(std::int16_t port) {
    // Also keeps the index below from going negative.
    if (port < 1)
        return {};
    // Maps at least the 16 named ports even for a low number. If the variable for port 5 names
    // ttyUSB0, a map of only 3 ports would miss it and could hand ttyUSB0 to port 3, unlike the
    // full table.
    return portEntries(std::max<int>(port, kNamedPorts))[static_cast<std::size_t>(port - 1)];
}

QString portDevice(std::int16_t port) {
#ifndef Q_OS_WIN
    // A port its variable names needs no look at the ports present (a quarter of start-up).
    if (port >= 1) {
        // Same precedence as in mapPorts(): variable, then kept device, then the ports present.
        const QByteArray variable = "RX4418K_COM" + QByteArray::number(port);
        const QString named = qEnvironmentVariable(variable.constData());
        if (!named.isEmpty())
            return named;
        if (const QString kept = keptPorts().value(port); !kept.isEmpty())
            return kept;
    }
#endif
    return portEntry(port).device;
}

QString byIdPath(const QString &device) {
    // Resolving the path first lets any symlink to the device find the same entry, the by-id link
    // included.
    return byIdNames().value(QFileInfo(device).canonicalFilePath());
}

QString portTable(const std::vector<PortEntry> &entries) {
    QList<QStringList> rows{{QStringLiteral("port"), QStringLiteral("device"),
                             QStringLiteral("description"), QStringLiteral("by-id")}};
    const auto orDash = [](const QString &text) {
        return text.isEmpty() ? QStringLiteral("-") : text;
    };
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const PortEntry &entry = entries[i];
        // A present port shows its own description even when a variable names it; the variable is
        // mentioned only where there is no info.
        QString description = entry.info              ? entry.info->description
                              : entry.fromEnvironment ? QStringLiteral("(RX4418K_COM%1)").arg(i + 1)
                              : entry.kept ? QStringLiteral("(RX4418K_COM%1, kept)").arg(i + 1)
                                           : QString();
        if (isTcpAddress(entry.device))
            description = QStringLiteral("gateway, RTU over TCP ") + description;
        else if (isModbusTcpAddress(entry.device))
            description = QStringLiteral("gateway, Modbus TCP ") + description;
        rows << QStringList{portName(static_cast<std::int16_t>(i + 1)),
                            orDash(printable(entry.device)), orDash(printable(description)),
                            orDash(printable(entry.info ? entry.info->byIdPath : QString()))};
    }
    // Widths are measured on the finished cells, after escaping and dashes, so the columns line up
    // with what is printed.
    QList<qsizetype> widths(4, 0);
    for (const QStringList &row : rows)
        for (int c = 0; c < 4; ++c)
            widths[c] = std::max(widths[c], row[c].size());
    QString table;
    for (const QStringList &row : rows) {
        QString line;
        // Two spaces part the columns: with a longest device of 12 characters, that column takes
        // 14. The last one needs no padding.
        for (int c = 0; c < 4; ++c)
            line += c < 3 ? row[c].leftJustified(widths[c] + 2) : row[c];
        table += line.trimmed() + u'\n';
    }
    return table;
}

QString portName(std::int16_t port) {
    return QStringLiteral("COM") + QString::number(port);
}

} // namespace seriallink
