#pragma once

#include "records/exchange_record.h"
#include "records/journal.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace transactions {
struct Result;
struct Verdict;
} // namespace transactions

// How the records take the engine's results: the one place where an exchange becomes a row
// of the data log, a point of the trend and a row of the change journal, for the window and
// for rx4418k alike.
namespace records {

// The outcome in a word or two, as the log, watch and the journal write it: "ok", "no reply",
// "checksum error", "exception 2", ...
QString outcomeWord(const transactions::Verdict &verdict);

// True for a result that ends an exchange that went out: not bytes judged after their
// exchange had ended, nor a request that found the port closed and sent nothing.
bool endsAnExchange(const transactions::Result &result);

// The illuminance a result carries: register 0 of a good data query that read from there.
std::optional<int> luxOf(const transactions::Result &result);

// The result as the records keep it; sent: when its request went out. reason: the outcome in
// the operator's words (the window's tooltip text), empty when good.
ExchangeRecord exchangeRecord(const transactions::Result &result, const QDateTime &sent);

// The parameter row's name in the journal, as rx4418k names it: scale, offset, da4, da20,
// range.
QString parameterName(int row);

// The change a parameter write or an address change made, or tried to, as a journal entry
// without its program, port and device; empty for any other request. before: the value the
// parameter had, where known (an address change knows it: the address it was sent to).
std::optional<JournalEntry> changeEntry(const transactions::Result &result, const QDateTime &sent,
                                        const QString &before);

} // namespace records
