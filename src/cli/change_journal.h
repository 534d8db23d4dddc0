#pragma once

#include "records/journal.h"

#include <QDateTime>
#include <QString>

namespace transactions {
struct Result;
}

// rx4418k's side of the change journal, changes.csv beside the settings file the window
// shares: the rows of set and address --set, and the journal command.
namespace cli {

class Output;
struct Line;

// changes.csv beside the settings file, wherever the window keeps it.
QString journalFile();

// Appends the change a write or an address change made or tried; a request that sent nothing
// is no change. A journal that cannot be written is said on standard error and changes
// nothing else: the write itself went as it went.
void journalChange(const transactions::Result &result, const QDateTime &sent, const QString &before,
                   const Line &line);
// The same for an entry made by hand (a broadcast, which no sensor answers).
void journalEntry(records::JournalEntry entry, const Line &line);

// `rx4418k journal`: every row, newest first, read from the end as it is printed; one line or
// one JSON object each, a damaged stretch of the file among them where it lies.
int journalCommand(Output &out);

} // namespace cli
