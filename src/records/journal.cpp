#include "records/journal.h"

#include "records/csv.h"
#include "records/regular_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <optional>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <unistd.h>
#endif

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

// The whole row, or the system's reason why not: a write the disk cut short is tried again for
// the rest, which either ends the row or says why it cannot (ENOSPC: the disk is full).
bool writeAll(QFile &file, const QByteArray &bytes, QString *error) {
#ifdef Q_OS_UNIX
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t written =
            ::write(file.handle(), bytes.constData() + done, std::size_t(bytes.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            if (error)
                *error = QString::fromLocal8Bit(std::strerror(written < 0 ? errno : EIO));
            return false;
        }
        done += written;
    }
    return true;
#else
    if (file.write(bytes) == bytes.size())
        return true;
    if (error)
        *error = file.errorString();
    return false;
#endif
}
} // namespace

bool appendToJournal(const QString &path, const JournalEntry &entry, QString *error) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file;
    // Append: O_APPEND, every write lands at the end as one piece; Unbuffered: the row is
    // handed to the system in one write(). Only a regular file takes rows: a link to another
    // user's file or a named pipe in the journal's place is refused.
    QString why;
    if (!openRegularForWriting(
            file, path, QIODevice::ReadWrite | QIODevice::Append | QIODevice::Unbuffered, &why)) {
        if (error)
            *error = why;
        return false;
    }
    // Two programs starting a new journal at the same moment may both write the header; the
    // reader passes over the second.
    return writeAll(file, (prefixFor(file) + entryRow(entry)).toUtf8(), error);
}

namespace {

constexpr qint64 kLongestRow = 64 * 1024; // a longer stretch is no row the programs wrote
constexpr qint64 kWindow = 1024 * 1024;   // how much of the file is held at a time
constexpr qsizetype kDamageShown = 60;    // characters of a damaged stretch shown

// "2026-12-31T": how every row starts, checked before the row is taken apart.
bool startsLikeATime(QByteArrayView text) {
    static constexpr char kPattern[] = "dddd-dd-ddT";
    if (text.size() < qsizetype(sizeof kPattern - 1))
        return false;
    for (qsizetype i = 0; i < qsizetype(sizeof kPattern - 1); ++i) {
        const bool digit = text[i] >= '0' && text[i] <= '9';
        if (kPattern[i] == 'd' ? !digit : text[i] != kPattern[i])
            return false;
    }
    return true;
}

struct ParsedRow {
    QStringList fields;
    qsizetype length = 0; // with its line end
};

// The row at the start of text when it is one of the journal's form and ends at its own line
// end within text. A quoted field may hold line breaks; a row that is still inside quotes at
// the end of text was torn, and the text after the tear belongs to the rows that follow.
std::optional<ParsedRow> rowAt(QByteArrayView text) {
    if (!startsLikeATime(text))
        return std::nullopt;
    ParsedRow row;
    for (qsizetype pos = 0; pos < text.size();) {
        QByteArray field;
        if (text[pos] == '"') {
            // Quoted: up to the quote that is not doubled, line breaks and all.
            for (++pos;; pos += 2) {
                const qsizetype quote = text.indexOf('"', pos);
                if (quote < 0)
                    return std::nullopt;
                field += text.sliced(pos, quote - pos);
                pos = quote + 1;
                if (pos >= text.size() || text[pos] != '"')
                    break;
                field += '"'; // a doubled quote stands for one
                --pos;
            }
        }
        qsizetype end = pos;
        while (end < text.size() && text[end] != ',' && text[end] != '\n')
            ++end;
        if (end == text.size())
            return std::nullopt;
        field += text.sliced(pos, end - pos);
        if (text[end] == '\n' && field.endsWith('\r'))
            field.chop(1);
        row.fields.append(QString::fromUtf8(field));
        if (text[end] == '\n') {
            row.length = end + 1;
            return row;
        }
        if (row.fields.size() >= headerFields().size())
            return std::nullopt;
        pos = end + 1;
    }
    return std::nullopt;
}

// A line end, a carriage return, a tab and the like would break the line that shows it.
QString shownText(QByteArrayView bytes) {
    QString text = QString::fromUtf8(bytes);
    for (QChar &c : text)
        if (c.category() == QChar::Other_Control)
            c = u' ';
    return text;
}

} // namespace

JournalReader::JournalReader(const QString &path) {
    bool notFound = false;
    if (!openRegularForReading(m_file, path, &m_error, &notFound) && notFound)
        m_error.clear();
    m_size = m_bufferStart = m_lineStart = m_rowsStart = m_file.isOpen() ? m_file.size() : 0;
}

// Going from the end to the start, each part of the file is read about once: a request
// outside what is held reads the window below it, with a row's length above it for the row
// that starts just below the request's end.
QByteArrayView JournalReader::bytes(qint64 from, qint64 to) {
    const qint64 held = m_bufferStart + m_buffer.size();
    if (from < m_bufferStart || to > held) {
        const qint64 end = std::max(to, std::min(m_size, to + kLongestRow + 1));
        m_bufferStart = std::max<qint64>(0, std::min(from, end - kWindow));
        m_file.seek(m_bufferStart);
        m_buffer = m_file.read(end - m_bufferStart);
        if (m_buffer.size() < end - m_bufferStart) // the file was cut short since: nothing more
            m_buffer.resize(end - m_bufferStart, '\0');
    }
    return QByteArrayView(m_buffer).sliced(from - m_bufferStart, to - from);
}

// Where the line that ends at lineEnd (past its line end, or at the file's end) starts.
qint64 JournalReader::lineStartBefore(qint64 lineEnd) {
    constexpr qint64 kStep = 64 * 1024;
    for (qint64 to = lineEnd - 1; to > 0;) {
        const qint64 from = std::max<qint64>(0, to - kStep);
        const qsizetype at = bytes(from, to).lastIndexOf('\n');
        if (at >= 0)
            return from + at + 1;
        to = from;
    }
    return 0;
}

// An empty line (two programs' prefixes) or a second header (two programs starting the file
// at once) is no damage.
bool JournalReader::ignorable(qint64 from, qint64 to) {
    if (to - from > journalHeader().size() + 1)
        return false;
    QByteArrayView line = bytes(from, to);
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    return line.isEmpty() || line == QByteArrayView(journalHeader().toUtf8()).chopped(1);
}

// The stretch from `from` up to the row returned last, its ignorable lines at the start
// passed over.
JournalDamage JournalReader::damageUpTo(qint64 from) {
    for (qint64 lineEnd = from; from < m_rowsStart; from = lineEnd) {
        const qsizetype at = bytes(from, std::min(m_rowsStart, from + kLongestRow)).indexOf('\n');
        lineEnd = at < 0 ? m_rowsStart : from + at + 1;
        if (at < 0 || !ignorable(from, lineEnd))
            break;
    }
    const qint64 shownEnd = std::min(m_rowsStart, from + kDamageShown * 4);
    QString start = shownText(bytes(from, shownEnd));
    if (start.size() > kDamageShown || shownEnd < m_rowsStart)
        start = start.left(kDamageShown) + u'…';
    return {from, m_rowsStart - from, start};
}

std::optional<JournalRow> JournalReader::next() {
    if (m_afterDamage)
        return std::exchange(m_afterDamage, std::nullopt);
    while (m_lineStart > 0) {
        const qint64 lineEnd = m_lineStart;
        m_lineStart = lineStartBefore(lineEnd);
        const qint64 to = std::min(m_rowsStart, m_lineStart + kLongestRow);
        const auto row = rowAt(bytes(m_lineStart, to));
        const auto entry = row ? entryOf(row->fields) : std::nullopt;
        if (!entry) {
            if (m_damagedLine < 0 && !ignorable(m_lineStart, lineEnd))
                m_damagedLine = m_lineStart;
            continue;
        }
        // The lines after this row's end up to the row returned last are no rows; the lines
        // inside it are its own quoted line breaks.
        const qint64 rowEnd = m_lineStart + row->length;
        const bool damageAfter = m_damagedLine >= rowEnd;
        const JournalDamage damage = damageAfter ? damageUpTo(rowEnd) : JournalDamage{};
        m_rowsStart = m_lineStart;
        m_damagedLine = -1;
        if (!damageAfter)
            return *entry;
        m_afterDamage = entry;
        return damage;
    }
    if (m_damagedLine < 0)
        return std::nullopt;
    const JournalDamage damage = damageUpTo(0);
    m_rowsStart = 0;
    m_damagedLine = -1;
    return damage;
}

JournalReading readJournal(const QString &path) {
    JournalReading reading;
    JournalReader reader(path);
    reading.error = reader.error();
    while (const auto row = reader.next()) {
        if (const auto *entry = std::get_if<JournalEntry>(&*row))
            reading.entries.push_back(*entry);
        else
            ++reading.damaged;
    }
    return reading;
}

} // namespace records
