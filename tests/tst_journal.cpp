#include "file_faults.h"
#include "records/csv.h"
#include "records/journal.h"
#include "window/journal_window.h"

#include <QHeaderView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <latch>
#include <thread>

using records::JournalEntry;
using testsupport::ReadOnlyPath;

namespace {

const QDateTime kTime(QDate(2026, 12, 31), QTime(14, 2, 3, 120));

JournalEntry scaleWrite() {
    return {kTime,   "rx4418k-tool", "COM1",   "/dev/ttyUSB0", 2,
            "scale", "1.0000",       "1.2500", "ok",           ""};
}
JournalEntry addressChange() {
    return {kTime.addSecs(60), "rx4418k", "COM3", "/dev/pts/4", 1,
            "address",         "",        "5",    "no reply",   "通讯失败：1秒内无回复"};
}
JournalEntry offsetRefused() {
    return {kTime.addSecs(120),
            "rx4418k",
            "COM1",
            "/dev/ttyUSB0",
            2,
            "offset",
            "500",
            "600",
            "exception 3",
            "设备异常回复 03, \"非法数据值\"\n未写入"};
}

QByteArray contentOf(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// What writer w sends as its row n: long enough that a row written in pieces would be torn
// apart by the other writer, with commas and quotes that must stay inside their field.
JournalEntry numbered(int writer, int n) {
    JournalEntry e = scaleWrite();
    e.station = writer;
    e.sent = QString::number(n);
    e.reason = QStringLiteral("writer %1, row %2: \"").arg(writer).arg(n) +
               QString(1500, QChar(u'a' + writer)) + u'"';
    return e;
}

} // namespace

class TestJournal : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void csvFields_data();
    void csvFields();
    void rowsReadBackNewestFirst();
    void twoWritersAtOnceWriteWholeRows();
    void aTornRowSpoilsNoOther();
    void unwritableJournalSaysWhy();
    void tableShowsNewestFirst();
};

void TestJournal::csvFields_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("written");
    QTest::newRow("plain") << "1.2500"
                           << "1.2500";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("comma") << "a,b"
                           << "\"a,b\"";
    QTest::newRow("quote") << "say \"hi\""
                           << "\"say \"\"hi\"\"\"";
    QTest::newRow("line feed") << "a\nb"
                               << "\"a\nb\"";
    QTest::newRow("carriage return") << "a\rb"
                                     << "\"a\rb\"";
    QTest::newRow("blanks stay") << " a "
                                 << " a ";
}

// Each field as RFC 4180 writes it, and read back as it was, between two other fields.
void TestJournal::csvFields() {
    QFETCH(QString, field);
    QFETCH(QString, written);
    QCOMPARE(records::csvField(field), written);
    const QString text = records::csvRow({"x", field, "y"}) + QStringLiteral("last,row\r\n");
    const std::vector<QStringList> rows = records::parseCsv(text);
    QCOMPARE(rows.size(), std::size_t(2));
    QCOMPARE(rows[0], (QStringList{"x", field, "y"}));
    QCOMPARE(rows[1], (QStringList{"last", "row"}));
}

void TestJournal::rowsReadBackNewestFirst() {
    QTemporaryDir dir;
    const QString path = records::journalPath(dir.filePath("settings/comm.set"));
    QCOMPARE(path, dir.filePath("settings/changes.csv"));
    for (const JournalEntry &e : {scaleWrite(), addressChange(), offsetRefused()}) {
        QString error;
        QVERIFY2(records::appendToJournal(path, e, &error), qPrintable(error));
    }
    const QByteArray content = contentOf(path);
    QVERIFY(
        content.startsWith("time,program,port,device,station,what,before,sent,outcome,reason\n"));
    QCOMPARE(content.count("time,program"), 1);
    const records::JournalReading reading = records::readJournal(path);
    QCOMPARE(reading.damaged, 0);
    QVERIFY(reading.error.isEmpty());
    QCOMPARE(reading.entries, (std::vector{offsetRefused(), addressChange(), scaleWrite()}));
    QCOMPARE(reading.entries[0].time.offsetFromUtc(), kTime.offsetFromUtc());

    const records::JournalReading none = records::readJournal(dir.filePath("nothing.csv"));
    QVERIFY(none.entries.empty() && none.error.isEmpty());
}

// Two writers append to a journal that does not exist yet, at the same moment: every row of
// both arrives whole, each writer's in its order.
void TestJournal::twoWritersAtOnceWriteWholeRows() {
    constexpr int kRows = 1000;
    QTemporaryDir dir;
    const QString path = dir.filePath("changes.csv");
    std::latch go(2);
    std::atomic<int> failures = 0;
    const auto writer = [&](int w) {
        go.arrive_and_wait();
        for (int n = 0; n < kRows; ++n)
            failures += records::appendToJournal(path, numbered(w, n)) ? 0 : 1;
    };
    std::thread first(writer, 1), second(writer, 2);
    first.join();
    second.join();
    QCOMPARE(failures.load(), 0);

    const records::JournalReading reading = records::readJournal(path);
    QCOMPARE(reading.damaged, 0);
    QCOMPARE(reading.entries.size(), std::size_t(2 * kRows));
    int next[3] = {0, kRows - 1, kRows - 1}; // newest first: each counts down
    for (const JournalEntry &e : reading.entries) {
        QVERIFY(e.station == 1 || e.station == 2);
        QCOMPARE(e, numbered(e.station, next[e.station]--));
    }
    QCOMPARE(next[1], -1);
    QCOMPARE(next[2], -1);
}

// A row cut short (the disk was full) is passed over; the row appended after it is whole.
void TestJournal::aTornRowSpoilsNoOther() {
    QTemporaryDir dir;
    const QString path = dir.filePath("changes.csv");
    QVERIFY(records::appendToJournal(path, scaleWrite()));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::Append));
        file.write(
            records::csvRow({records::recordTime(kTime), "rx4418k", "COM1"}).chopped(1).toUtf8());
    }
    QVERIFY(records::appendToJournal(path, addressChange()));
    const records::JournalReading reading = records::readJournal(path);
    QCOMPARE(reading.entries, (std::vector{addressChange(), scaleWrite()}));
    QCOMPARE(reading.damaged, 1);
}

void TestJournal::unwritableJournalSaysWhy() {
    QTemporaryDir dir;
    const QString path = dir.filePath("changes.csv");
    QVERIFY(records::appendToJournal(path, scaleWrite()));
    const ReadOnlyPath locked(path);
    if (!locked.isReadOnly())
        QSKIP("no way to make a file read-only here");
    QString error;
    QVERIFY(!records::appendToJournal(path, addressChange(), &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(records::readJournal(path).entries, std::vector{scaleWrite()});
}

void TestJournal::tableShowsNewestFirst() {
    QTemporaryDir dir;
    const QString path = dir.filePath("changes.csv");
    QVERIFY(records::appendToJournal(path, scaleWrite()));
    QVERIFY(records::appendToJournal(path, addressChange()));
    window::JournalWindow window(path);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QTableWidget *table = window.table();
    const auto row = [table](int r) {
        QStringList cells;
        for (int c = 0; c < table->columnCount(); ++c)
            cells << table->item(r, c)->text();
        return cells;
    };
    QCOMPARE(table->rowCount(), 2);
    QCOMPARE(table->horizontalHeaderItem(6)->text(), QStringLiteral("原值"));
    QCOMPARE(row(0), (QStringList{kTime.addSecs(60).toString("yyyy-MM-dd HH:mm:ss"), "rx4418k",
                                  "COM3", "/dev/pts/4", "1", "address", "", "5", "no reply",
                                  "通讯失败：1秒内无回复"}));
    QCOMPARE(row(1).value(5), QStringLiteral("scale"));

    QVERIFY(records::appendToJournal(path, offsetRefused()));
    window.reload();
    QCOMPARE(table->rowCount(), 3);
    QCOMPARE(row(0).value(5), QStringLiteral("offset"));
    QCOMPARE(row(0).value(9), offsetRefused().reason);
}

QTEST_MAIN(TestJournal)
#include "tst_journal.moc"
