// Any bytes in the journal (a torn row, junk a crash left): reading them ends, each damaged
// stretch lies within the file, below the one before, and a row appended after them is read
// back first, as it was written, whatever came before it.
#include "fuzz_check.h"
#include "records/journal.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <variant>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    static const QTemporaryDir folder;
    static const QString path = folder.filePath(QStringLiteral("changes.csv"));
    {
        QFile file(path);
        FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        FUZZ_CHECK(file.write(reinterpret_cast<const char *>(data), qint64(size)) == qint64(size));
    }
    const records::JournalEntry last{
        QDateTime(QDate(2026, 12, 31), QTime(14, 2, 3, 120), Qt::OffsetFromUTC, 3600),
        QStringLiteral("rx4418k"),
        QStringLiteral("COM1"),
        QStringLiteral("/dev/ttyUSB0"),
        2,
        QStringLiteral("offset"),
        QStringLiteral("500"),
        QStringLiteral("600"),
        QStringLiteral("exception 3"),
        QStringLiteral("设备异常回复 03, \"非法数据值\"\n未写入")};
    FUZZ_CHECK(records::appendToJournal(path, last));
    const qint64 fileSize = QFile(path).size();

    records::JournalReader reader(path);
    FUZZ_CHECK(reader.error().isEmpty());
    const auto newest = reader.next();
    FUZZ_CHECK(newest && std::holds_alternative<records::JournalEntry>(*newest));
    FUZZ_CHECK(std::get<records::JournalEntry>(*newest) == last);
    qint64 below = fileSize;
    for (qint64 rows = 0; const auto row = reader.next(); ++rows) {
        FUZZ_CHECK(rows <= fileSize); // every row takes a byte at least
        if (const auto *damage = std::get_if<records::JournalDamage>(&*row)) {
            FUZZ_CHECK(damage->offset >= 0 && damage->bytes > 0);
            FUZZ_CHECK(damage->offset + damage->bytes <= below);
            below = damage->offset;
        }
    }
    return 0;
}
