#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QString>
#include <optional>
#include <variant>
#include <vector>

// The change journal, changes.csv beside the settings file: one row for every parameter
// write and address change, by whichever program made it. Several programs may append at
// once; each row goes to the file in one write() on a descriptor opened for appending, so
// rows are whole and never interleaved.
namespace records {

struct JournalEntry {
    QDateTime time;  // when the request went out
    QString program; // "rx4418k-tool", "rx4418k"
    QString port;    // as the program names it: "COM1"
    QString device;  // what the port stood for: "/dev/ttyUSB0"
    int station = 0; // the station the request went to
    QString what;    // the parameter, or the address
    QString before;  // its value before, where known; empty otherwise
    QString sent;    // the value sent
    QString outcome; // as the data log words it: "ok", "no reply", ...
    QString reason;  // why it failed; empty when it did not

    bool operator==(const JournalEntry &) const = default;
};

// The journal's header.
QString journalHeader();

// changes.csv in the folder of the settings file.
QString journalPath(const QString &settingsPath);

// Appends the entry as one row, the header first (in the same write) where the file is new
// or empty; creates the folder when needed. On failure, error (when given) says why.
bool appendToJournal(const QString &path, const JournalEntry &entry, QString *error = nullptr);

// A stretch of the file that is no row of the journal's form: a row torn by a write that
// failed (a full disk), or whatever else got into the file. The rows before and after it are
// read as usual: a row starts at the start of a line.
struct JournalDamage {
    qint64 offset = 0; // where it starts in the file, in bytes
    qint64 bytes = 0;  // how long it is, up to the next row
    QString start;     // its first characters, line ends and control characters as blanks

    bool operator==(const JournalDamage &) const = default;
};

using JournalRow = std::variant<JournalEntry, JournalDamage>;

// Reads the journal from its end, newest row first, as far as it is asked to: what it holds
// in memory does not grow with the file.
class JournalReader {
public:
    // A missing file is an empty journal.
    explicit JournalReader(const QString &path);

    // Why the file cannot be read; empty when it can.
    const QString &error() const { return m_error; }

    // The row before the last one returned; none once the file's start is reached.
    std::optional<JournalRow> next();

private:
    QByteArrayView bytes(qint64 from, qint64 to);
    qint64 lineStartBefore(qint64 lineEnd);
    bool ignorable(qint64 from, qint64 to);
    JournalDamage damageUpTo(qint64 from);

    QFile m_file;
    QString m_error;
    qint64 m_size = 0;   // the file's size when it was opened: rows added since are not read
    QByteArray m_buffer; // the file's bytes from m_bufferStart on
    qint64 m_bufferStart = 0;
    qint64 m_lineStart = 0;    // the start of the last line looked at
    qint64 m_rowsStart = 0;    // the start of the last row returned: all from there on is read
    qint64 m_damagedLine = -1; // the last line before m_rowsStart that is no row, if any
    std::optional<JournalEntry> m_afterDamage; // the row older than the damage just returned
};

struct JournalReading {
    std::vector<JournalEntry> entries; // newest first
    int damaged = 0;                   // stretches that are no rows: torn, or not of its form
    QString error;                     // why the file could not be read; empty when it was
};

// Every row, newest (last appended) first. A missing file is an empty journal.
JournalReading readJournal(const QString &path);

} // namespace records
