/*
 * Records changes in the journal and prints the journal back. A result passes through
 * journalChange(), which turns it into an entry, to journalEntry(), which adds the program and the
 * line and appends it. journalCommand() reads the file row by row and prints entries and damaged
 * rows alike, as text or as JSON fields.
 */
#include "cli/change_journal.h"

#include "cli/commands.h"
#include "cli/line_choice.h"
#include "cli/output.h"
#include "link/comm_set.h"
#include "records/csv.h"
#include "records/result_record.h"
#include "transactions/exchange.h"

#include <QCoreApplication>
#include <QStandardPaths>

namespace cli {

namespace {

// Keeps the column in place when a value is empty: with no port the line reads "rx4418k -
// /dev/ttyUSB0 station 2".
QString orDash(const QString &text) {
    return text.isEmpty() ? QStringLiteral("-") : text;
}

// "2026-12-31T14:02:03.120+01:00 rx4418k COM1 /dev/ttyUSB0 station 2: scale 1.0000 -> 1.2500,
// ok", the reason after the outcome when there is one, on one line.
QString journalLine(const records::JournalEntry &e) {
    QString line =
        QStringLiteral("%1 %2 %3 %4 station %5: %6 %7 -> %8, %9")
            .arg(records::recordTime(e.time), e.program, orDash(e.port), orDash(e.device))
            .arg(e.station)
            .arg(e.what, orDash(e.before), e.sent, e.outcome);
    // The reason is copied because replace() works in place and the entry is const.
    if (!e.reason.isEmpty())
        line += QStringLiteral(": ") + QString(e.reason).replace(u'\n', u' ');
    return line + u'\n';
}

// Unlike the text line, empty values stay empty here and the reason keeps its line breaks.
QList<std::pair<QString, QString>> journalFields(const records::JournalEntry &e) {
    return {{QStringLiteral("time"), records::recordTime(e.time)},
            {QStringLiteral("program"), e.program},
            {QStringLiteral("port"), e.port},
            {QStringLiteral("device"), e.device},
            {QStringLiteral("station"), QString::number(e.station)},
            {QStringLiteral("what"), e.what},
            {QStringLiteral("before"), e.before},
            {QStringLiteral("sent"), e.sent},
            {QStringLiteral("outcome"), e.outcome},
            {QStringLiteral("reason"), e.reason}};
}

// "damaged: 212 bytes at byte 4096, no row of the journal: 2026-12-31T14:02:03.120+01:00,rx…"
QString damageLine(const records::JournalDamage &d) {
    return QCoreApplication::translate("cli", "damaged: %1 bytes at byte %2, no row of the "
                                              "journal: %3\n")
        .arg(d.bytes)
        .arg(d.offset)
        .arg(d.start);
}

// A damaged row has no "time" field and begins with "damaged", which tells it from an entry.
QList<std::pair<QString, QString>> damageFields(const records::JournalDamage &d) {
    return {{QStringLiteral("damaged"), d.start},
            {QStringLiteral("offset"), QString::number(d.offset)},
            {QStringLiteral("bytes"), QString::number(d.bytes)}};
}

} // namespace

// AppConfigLocation depends on the application's name, so that must be set before this is called.
QString journalFile() {
    return records::journalPath(seriallink::settingsFilePath(
        QCoreApplication::applicationDirPath(),
        QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)));
}

void journalChange(const transactions::Result &result, const QDateTime &sent, const QString &before,
                   const Line &line) {
    // Results that do not end an exchange are dropped, and changeEntry() may still yield no entry.
    if (!records::endsAnExchange(result))
        return;
    if (auto entry = records::changeEntry(result, sent, before))
        journalEntry(*entry, line);
}

// Takes the entry by value: program, port and device are overwritten in the copy, whatever the
// caller had set.
void journalEntry(records::JournalEntry entry, const Line &line) {
    entry.program = QStringLiteral("rx4418k");
    // Port 0 means no port was given and leaves the name empty; port 1 gives "COM1".
    entry.port = line.port ? seriallink::portName(qint16(line.port)) : QString();
    entry.device = line.device.isEmpty() ? seriallink::portDevice(qint16(line.port)) : line.device;
    const QString path = journalFile();
    QString error;
    // A failed append is only printed; the caller is not told.
    if (!records::appendToJournal(path, entry, &error))
        print(stderr,
              QCoreApplication::translate("cli", "rx4418k: not recorded in the journal %1: %2\n")
                  .arg(path, error));
}

int journalCommand(Output &out) {
    const QString path = journalFile();
    records::JournalReader reader(path);
    if (!reader.error().isEmpty())
        return out.error(
            kUsage,
            QCoreApplication::translate("cli", "cannot read %1: %2").arg(path, reader.error()));
    int damaged = 0;
    while (const auto row = reader.next()) {
        const auto *entry = std::get_if<records::JournalEntry>(&*row);
        const auto *damage = std::get_if<records::JournalDamage>(&*row);
        damaged += damage ? 1 : 0;
        // One of the two pointers must be set: without an entry, damage is dereferenced unchecked,
        // so a further kind of row would need its own branch.
        const bool written =
            entry
                ? (out.json() ? out.result(journalFields(*entry)) : out.data(journalLine(*entry)))
                : (out.json() ? out.result(damageFields(*damage)) : out.data(damageLine(*damage)));
        // Once output fails, reading stops, and the damage count covers only the rows read so far.
        if (!written)
            break;
    }
    // Goes to stderr, so the rows on the normal output are not mixed with it.
    if (damaged > 0)
        print(stderr, QCoreApplication::translate("cli", "rx4418k: %1: %2 damaged row(s)\n")
                          .arg(path)
                          .arg(damaged));
    return out.finished(kDone);
}

} // namespace cli
