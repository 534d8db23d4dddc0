#include "records/journal.h"

#include "records/csv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <optional>

namespace records {

namespace {

const QStringList &headerFields() {
    static const QStringList fields = {QStringLiteral("time"),    QStringLiteral("program"),
                                       QStringLiteral("port"),    QStringLiteral("device"),
                                       QStringLiteral("station"), QStringLiteral("what"),
                                       QStringLiteral("before"),  QStringLiteral("sent"),
                                       QStringLiteral("outcome"), QStringLiteral("reason")};
    return fields;
}

QString entryRow(const JournalEntry &e) {
    return csvRow({recordTime(e.time), e.program, e.port, e.device, QString::number(e.station),
                   e.what, e.before, e.sent, e.outcome, e.reason});
}

std::optional<JournalEntry> entryOf(const QStringList &f) {
    if (f.size() != headerFields().size())
        return std::nullopt;
    bool stationRead = false;
    JournalEntry e{parseRecordTime(f[0]),
                   f[1],
                   f[2],
                   f[3],
                   f[4].toInt(&stationRead),
                   f[5],
                   f[6],
                   f[7],
                   f[8],
                   f[9]};
    if (!e.time.isValid() || !stationRead)
        return std::nullopt;
    return e;
}

} // namespace

QString journalHeader() {
    return csvRow(headerFields());
}

QString journalPath(const QString &settingsPath) {
    return QFileInfo(settingsPath).dir().filePath(QStringLiteral("changes.csv"));
}

namespace {
// What goes before the row: the header in a new or empty file; a line end after a row torn
// by a failed write, so that the next row is whole. The size may be taken while another
// program's row is half in: then an empty line is written, which the reader passes over.
QString prefixFor(QFile &file) {
    const qint64 size = file.size();
    if (size == 0)
        return journalHeader();
    char lastByte = '\n';
    if (file.seek(size - 1))
        file.getChar(&lastByte);
    return lastByte == '\n' ? QString() : QStringLiteral("\n");
}
} // namespace

bool appendToJournal(const QString &path, const JournalEntry &entry, QString *error) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // Append: O_APPEND, every write lands at the end as one piece; Unbuffered: the row is
    // handed to the system in one write().
    if (!file.open(QIODevice::ReadWrite | QIODevice::Append | QIODevice::Unbuffered)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    // Two programs starting a new journal at the same moment may both write the header; the
    // reader passes over the second.
    const QByteArray row = (prefixFor(file) + entryRow(entry)).toUtf8();
    if (file.write(row) != row.size()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

JournalReading readJournal(const QString &path) {
    JournalReading reading;
    QFile file(path);
    if (!file.exists())
        return reading;
    if (!file.open(QIODevice::ReadOnly)) {
        reading.error = file.errorString();
        return reading;
    }
    const QString text = QString::fromUtf8(file.readAll());
    for (const QStringList &fields : parseCsv(text)) {
        const bool emptyLine = fields.size() == 1 && fields[0].isEmpty();
        if (emptyLine || fields == headerFields())
            continue;
        if (const auto entry = entryOf(fields))
            reading.entries.push_back(*entry);
        else
            ++reading.damaged;
    }
    std::reverse(reading.entries.begin(), reading.entries.end());
    return reading;
}

} // namespace records
