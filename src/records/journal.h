#pragma once

#include <QDateTime>
#include <QString>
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

struct JournalReading {
    std::vector<JournalEntry> entries; // newest first
    int damaged = 0;                   // rows passed over: torn, or not of the journal's form
    QString error;                     // why the file could not be read; empty when it was
};

// Every row, newest (last appended) first. A missing file is an empty journal.
JournalReading readJournal(const QString &path);

} // namespace records
