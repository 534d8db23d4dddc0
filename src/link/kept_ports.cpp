/*
 * Keeps a small text file that maps port numbers to device names. Reading and writing share
 * fileLines to split the file and keptLine to recognise an entry, so a line that readKeptPorts
 * would take for a port is also the one keepPort replaces. Nothing is cached: each call reads the
 * file afresh.
 */
#include "link/kept_ports.h"

#include "link/port_names.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QSaveFile>

namespace seriallink {

namespace {
// A few lines at most; a huge file is not read beyond its start.
constexpr qint64 kEnough = 64 * 1024;
const QByteArray kPrefix = "RX4418K_COM";

// The port a line keeps a device for, and the device; port 0 for a line of another form.
std::pair<int, QString> keptLine(const QByteArray &line) {
    const QByteArray text = line.trimmed();
    const qsizetype equals = text.indexOf('=');
    // The prefix holds no '=', so once it matches, the first '=' lies at or after its end and the
    // length taken below cannot be negative. Any later '=' belongs to the device.
    if (!text.startsWith(kPrefix) || equals < 0)
        return {0, {}};
    const QByteArray number = text.mid(kPrefix.size(), equals - kPrefix.size());
    bool ok = false;
    const int port = number.toInt(&ok);
    const QString device = QString::fromLocal8Bit(text.mid(equals + 1));
    // toInt would accept "+2", so the sign is refused separately. An empty number, as in
    // "RX4418K_COM=x", already fails in toInt.
    if (!ok || number.startsWith('+') || port < 1 || port > kNamedPorts || device.isEmpty())
        return {0, {}};
    return {port, device};
}

QList<QByteArray> fileLines(const QString &path) {
    if (!QFileInfo(path).isFile())
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<QByteArray> lines = file.read(kEnough).split('\n');
    // A final '\n' makes split give an empty last item. Left in, it would become one more blank
    // line at every save.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

bool hasLineEnd(const QString &device) {
    for (const QChar c : device) {
        if (c.category() == QChar::Other_Control)
            return true;
    }
    return false;
}
} // namespace

QString keptPortsPath(const QString &settingsPath) {
    return QFileInfo(settingsPath).dir().filePath(QStringLiteral("comm.ports"));
}

QMap<int, QString> readKeptPorts(const QString &path) {
    QMap<int, QString> kept;
    for (const QByteArray &line : fileLines(path)) {
        const auto [port, device] = keptLine(line);
        if (port > 0)
            kept.insert(port, device); // the last line for a port holds
    }
    return kept;
}

bool keepPort(const QString &path, int port, const QString &device, QString *error) {
    const auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    if (hasLineEnd(device))
        return fail(QCoreApplication::translate("link", "设备名中有控制字符"));
    const QFileInfo info(path);
    if (info.exists() && !info.isFile())
        return fail(QCoreApplication::translate("link", "不是普通文件"));
    QByteArray content;
    bool replaced = false;
    const QByteArray own = kPrefix + QByteArray::number(port) + '=' + device.toLocal8Bit();
    for (const QByteArray &line : fileLines(path)) {
        // The first line for the port gives way to the new one and later duplicates are dropped.
        // Since the last line wins on reading, a duplicate left behind would override the device
        // just saved.
        if (keptLine(line).first == port) {
            if (!replaced)
                content += own + '\n';
            replaced = true;
            continue;
        }
        content += line + '\n';
    }
    if (!replaced)
        content += own + '\n';
    QDir().mkpath(info.absolutePath());
    QSaveFile file(path);
    // Unbuffered, so that a short write shows in the count and the commit is not reached.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) ||
        file.write(content) != content.size() || !file.commit()) {
        const QString why = file.errorString();
        file.cancelWriting();
        return fail(why);
    }
    return true;
}

} // namespace seriallink
