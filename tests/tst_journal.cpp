#include "file_faults.h"
#include "records/csv.h"
#include "records/journal.h"
#include "window/journal_window.h"

#include <QHeaderView>
#include <QLabel>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <latch>
#include <thread>

using records::JournalEntry;
using testsupport::ReadOnlyPath;
using testsupport::SmallDisk;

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

// What a reader gives, newest first: the station of each row, "damaged" for a damaged stretch.
QStringList rowsRead(const QString &path, std::vector<records::JournalDamage> *damage = nullptr) {
    QStringList rows;
    records::JournalReader reader(path);
    while (const auto row = reader.next()) {
        if (const auto *entry = std::get_if<JournalEntry>(&*row)) {
            rows << QString::number(entry->station);
        } else {
            rows << QStringLiteral("damaged");
            if (damage)
                damage->push_back(std::get<records::JournalDamage>(*row));
        }
    }
    return rows;
}

void appendBytes(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::Append));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Bytes as a disk full of junk would hold them, quotes and line ends among them; the same
// each run.
QByteArray junk(qsizetype size) {
    QRandomGenerator random(4418);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &c : bytes)
        c = char(random.bounded(256));
    return bytes;
}

// The row of entry e as appendToJournal writes it, cut after `keep` bytes.
QByteArray tornRow(const JournalEntry &e, qsizetype keep) {
    return records::csvRow({records::recordTime(e.time), e.program, e.port, e.device,
                            QString::number(e.station), e.what, e.before, e.sent, e.outcome,
                            e.reason})
        .toUtf8()
        .left(keep);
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
    void damageHidesNoLaterRow_data();
    void damageHidesNoLaterRow();
    void fullDiskTearsARowAndSaysWhy();
    void tableShowsDamageWhereItLies();
    void tableReadsAsFarAsItIsScrolled();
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

// Whatever lies between two rows, the rows after it are read, each as it was written, and
// the stretch is one damaged row in its place, from its first byte up to the next row.
void TestJournal::damageHidesNoLaterRow_data() {
    QTest::addColumn<QByteArray>("damage");
    QTest::addColumn<bool>("last"); // nothing written after the damage
    QTest::addColumn<QStringList>("read");
    const QStringList between = {"3", "damaged", "1", "2"};
    // offsetRefused's reason is quoted and holds a line break: cut inside its quotes, before
    // and after the break.
    const QByteArray row = tornRow(offsetRefused(), 1000);
    QTest::newRow("torn inside its quoted reason")
        << row.left(row.indexOf("非法")) << false << between;
    QTest::newRow("torn after the line break in its reason")
        << row.left(row.indexOf("未写") + 3) << false << between;
    QTest::newRow("torn before its reason") << row.left(40) << false << between;
    QTest::newRow("3 MB of binary junk") << junk(3 << 20) << false << between;
    QTest::newRow("an open quote and 3 MB without a line end")
        << QByteArray("\"") + QByteArray(3 << 20, 'x') << false << between;
    QTest::newRow("blocks of zeros") << QByteArray(8192, '\0') << false << between;
    QTest::newRow("a row without its line end, last")
        << row.chopped(1) << true << QStringList{"damaged", "1", "2"};
}

void TestJournal::damageHidesNoLaterRow() {
    QFETCH(QByteArray, damage);
    QFETCH(bool, last);
    QFETCH(QStringList, read);
    QTemporaryDir dir;
    const QString path = dir.filePath("changes.csv");
    JournalEntry oldest = scaleWrite(), before = addressChange(), after = offsetRefused();
    oldest.station = 2;
    before.station = 1;
    after.station = 3;
    QVERIFY(records::appendToJournal(path, oldest));
    QVERIFY(records::appendToJournal(path, before));
    const qint64 damageAt = QFileInfo(path).size();
    appendBytes(path, damage);
    if (!last) {
        QVERIFY(records::appendToJournal(path, after));
        // The next row starts a line of its own, after the damage.
        QVERIFY(contentOf(path).endsWith('\n' + tornRow(after, 1000)));
    }
    std::vector<records::JournalDamage> damaged;
    QCOMPARE(rowsRead(path, &damaged), read);
    QCOMPARE(damaged.size(), std::size_t(1));
    QCOMPARE(damaged[0].offset, damageAt);
    const qint64 nextRow =
        last ? QFileInfo(path).size() : contentOf(path).lastIndexOf(tornRow(after, 1000));
    QCOMPARE(damaged[0].bytes, nextRow - damageAt);
    QVERIFY2(damaged[0].start.size() <= 61 && !damaged[0].start.contains(u'\n'),
             qPrintable(damaged[0].start));

    const records::JournalReading reading = records::readJournal(path);
    QCOMPARE(reading.damaged, 1);
    QCOMPARE(reading.entries.size(), std::size_t(last ? 2 : 3));
    QCOMPARE(reading.entries.back(), oldest);
    if (!last)
        QCOMPARE(reading.entries.front(), after);
}

// A disk that fills up cuts the row where it fills: the error says the system's reason, and
// every row written once there is room again is read.
void TestJournal::fullDiskTearsARowAndSaysWhy() {
    SmallDisk disk(64);
    if (!disk.isMounted())
        QSKIP(qPrintable(disk.why()));
    const QString path = disk.filePath("changes.csv");
    QVERIFY(records::appendToJournal(path, scaleWrite()));
    QVERIFY(disk.fill());
    // Longer than what is left of the journal's last block, quoted: cut inside its reason.
    JournalEntry cut = offsetRefused();
    cut.reason = u'"' + QString(8000, u'r') + QStringLiteral("\", \"the end");
    QString error;
    QVERIFY(!records::appendToJournal(path, cut, &error));
    QCOMPARE(error, QString::fromLocal8Bit(std::strerror(ENOSPC)));
    const QByteArray torn = contentOf(path);
    QVERIFY2(torn.contains("\"\"\"rrr") && !torn.contains("the end"), "not torn in its reason");

    disk.free();
    QVERIFY(records::appendToJournal(path, addressChange()));
    QVERIFY(records::appendToJournal(path, offsetRefused()));
    const records::JournalReading reading = records::readJournal(path);
    QCOMPARE(reading.entries, (std::vector{offsetRefused(), addressChange(), scaleWrite()}));
    QCOMPARE(reading.damaged, 1);
}

// The table shows a damaged stretch as a row of its own where it lies, and the rows after it.
void TestJournal::tableShowsDamageWhereItLies() {
    QTemporaryDir dir;
    const QString path = dir.filePath("changes.csv");
    QVERIFY(records::appendToJournal(path, scaleWrite()));
    const qint64 damageAt = QFileInfo(path).size();
    appendBytes(path, tornRow(offsetRefused(), 100));
    QVERIFY(records::appendToJournal(path, addressChange()));
    window::JournalWindow window(path);
    const QTableWidget *table = window.table();
    QCOMPARE(table->rowCount(), 3);
    QCOMPARE(table->item(0, 5)->text(), QStringLiteral("address"));
    QCOMPARE(table->item(1, 8)->text(), QStringLiteral("已损坏"));
    QVERIFY2(
        table->item(1, 9)->text().startsWith(QStringLiteral("第 %1 字节起 101 字节").arg(damageAt)),
        qPrintable(table->item(1, 9)->text()));
    QCOMPARE(table->item(2, 5)->text(), QStringLiteral("scale"));
    const QLabel *summary = window.findChild<QLabel *>(QStringLiteral("summary"));
    QVERIFY(summary && summary->text().contains(QStringLiteral("（1 处已损坏）")));
    QVERIFY(summary->text().startsWith(QStringLiteral("2 条记录")));
}

// A long journal: the table holds the newest rows, a batch more each time it is scrolled to
// its last row, and "刷新" reads again as many as it showed.
void TestJournal::tableReadsAsFarAsItIsScrolled() {
    constexpr int kRows = 2 * window::JournalWindow::kBatch + 50;
    QTemporaryDir dir;
    const QString path = dir.filePath("changes.csv");
    for (int n = 0; n < kRows; ++n) {
        JournalEntry e = scaleWrite();
        e.sent = QString::number(n);
        QVERIFY(records::appendToJournal(path, e));
    }
    window::JournalWindow window(path);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTableWidget *table = window.table();
    const QLabel *summary = window.findChild<QLabel *>(QStringLiteral("summary"));
    const auto sentAt = [table](int row) { return table->item(row, 7)->text().toInt(); };
    QCOMPARE(table->rowCount(), window::JournalWindow::kBatch);
    QCOMPARE(sentAt(0), kRows - 1);
    QVERIFY2(summary->text().startsWith(QStringLiteral("最新的 %1 条记录（向下滚动看更早的）")
                                            .arg(window::JournalWindow::kBatch)),
             qPrintable(summary->text()));

    QScrollBar *scroll = table->verticalScrollBar();
    QTRY_VERIFY(scroll->maximum() > 0);
    scroll->setValue(scroll->maximum());
    QCOMPARE(table->rowCount(), 2 * window::JournalWindow::kBatch);
    window.reload();
    QCOMPARE(table->rowCount(), 2 * window::JournalWindow::kBatch);
    QTRY_VERIFY(scroll->maximum() > 0);
    scroll->setValue(scroll->maximum());
    QCOMPARE(table->rowCount(), kRows);
    for (int row = 0; row < kRows; ++row)
        QCOMPARE(sentAt(row), kRows - 1 - row);
    QCOMPARE(summary->text(), QStringLiteral("%1 条记录：%2").arg(kRows).arg(path));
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
