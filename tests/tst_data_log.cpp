#include "file_faults.h"
#include "records/csv.h"
#include "records/data_log.h"
#include "records/local_clock.h"
#include "scoped_env.h"

#include <QDir>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

using records::DataLog;
using records::ExchangeRecord;
using testsupport::FileSizeLimit;
using testsupport::ReadOnlyPath;
using testsupport::ScopedEnv;

namespace {

const QString kHeader = QStringLiteral("time,lux,outcome,station,reason\n");

QByteArray contentOf(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

ExchangeRecord goodRead(int lux) {
    return {QDateTime(QDate(2026, 12, 31), QTime(14, 2, 3, 120)),
            2,
            lux,
            true,
            QStringLiteral("ok"),
            QString()};
}

} // namespace

class TestDataLog : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void rows_data();
    void rows();
    void eachRowIsInTheFileAsSoonAsHandedOver();
    void refusedBeforeLogging_data();
    void refusedBeforeLogging();
    void laterWriteFailureStopsTheLog();
    void defaultName();
    void localNowIsTheLocalTime();
};

void TestDataLog::rows_data() {
    QTest::addColumn<QDateTime>("time");
    QTest::addColumn<int>("station");
    QTest::addColumn<int>("lux"); // -1: none
    QTest::addColumn<bool>("good");
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("row"); // after the time
    const QDateTime local(QDate(2026, 12, 31), QTime(14, 2, 3, 120));
    const QDateTime east(QDate(2026, 6, 1), QTime(8, 0, 0, 5), Qt::OffsetFromUTC, 28800);
    QTest::newRow("good") << local << 2 << 12345 << true << "ok"
                          << ""
                          << ",12345,ok,2,";
    QTest::newRow("zero lux is a value") << east << 1 << 0 << true << "ok"
                                         << ""
                                         << ",0,ok,1,";
    QTest::newRow("failed: the stale value is not written")
        << local << 2 << 12345 << false << "checksum error"
        << "通讯失败：回复校验错误(CRC)"
        << ",,checksum error,2,通讯失败：回复校验错误(CRC)";
    QTest::newRow("no reply") << east << 35 << -1 << false << "no reply"
                              << "通讯失败：1秒内无回复"
                              << ",,no reply,35,通讯失败：1秒内无回复";
    QTest::newRow("a reason with a comma, quotes and a line break")
        << local << 2 << -1 << false << "exception 2"
        << "异常 02, \"非法数据地址\"\n第二行"
        << ",,exception 2,2,\"异常 02, \"\"非法数据地址\"\"\n第二行\"";
}

// One row each, behind the header; the time in ISO 8601 with milliseconds and its offset,
// numbers in the C locale whatever the user's.
void TestDataLog::rows() {
    QFETCH(QDateTime, time);
    QFETCH(int, station);
    QFETCH(int, lux);
    QFETCH(bool, good);
    QFETCH(QString, outcome);
    QFETCH(QString, reason);
    QFETCH(QString, row);
    QTemporaryDir dir;
    const QString path = dir.filePath("lux.csv");
    QLocale::setDefault(QLocale(QLocale::German));
    DataLog log;
    QString error;
    QVERIFY2(log.start(path, &error), qPrintable(error));
    log.append({time, station, lux < 0 ? std::nullopt : std::optional(lux), good, outcome, reason});
    log.stop();
    QLocale::setDefault(QLocale::c());

    const QString text = QString::fromUtf8(contentOf(path));
    QVERIFY2(text.startsWith(kHeader), qPrintable(text));
    const QString line = text.mid(kHeader.size());
    const qsizetype comma = line.indexOf(u',');
    QCOMPARE(line.mid(comma), row + u'\n');
    const QString timeText = line.left(comma);
    QVERIFY2(QRegularExpression(
                 QStringLiteral(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}([+-]\d\d:\d\d|Z)$)"))
                 .match(timeText)
                 .hasMatch(),
             qPrintable(timeText));
    QCOMPARE(records::parseRecordTime(timeText), time);
    QCOMPARE(records::parseRecordTime(timeText).offsetFromUtc(), time.offsetFromUtc());
}

// Rows go to the file as they are handed over, not when the log stops.
void TestDataLog::eachRowIsInTheFileAsSoonAsHandedOver() {
    QTemporaryDir dir;
    const QString path = dir.filePath("lux.csv");
    DataLog log;
    QVERIFY(log.start(path));
    QCOMPARE(QString::fromUtf8(contentOf(path)), kHeader);
    for (int lux = 100; lux < 103; ++lux) {
        log.append(goodRead(lux));
        QTRY_VERIFY(contentOf(path).endsWith(",ok,2,\n") &&
                    contentOf(path).contains("," + QByteArray::number(lux) + ","));
    }
    QCOMPARE(contentOf(path).count('\n'), 4);
    QVERIFY(log.isLogging());
}

void TestDataLog::refusedBeforeLogging_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("reason"); // empty: whatever the system says
    QTest::newRow("a folder") << "folder"
                              << "是文件夹";
    QTest::newRow("a named pipe, without blocking") << "pipe"
                                                    << "是没有读取方的命名管道";
    QTest::newRow("a read-only file") << "read-only file"
                                      << "";
    QTest::newRow("in a read-only folder") << "read-only folder/lux.csv"
                                           << "";
    QTest::newRow("a disk that takes not even the header") << "full disk"
                                                           << "";
}

void TestDataLog::refusedBeforeLogging() {
    QFETCH(QString, target);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    QDir(dir.path()).mkdir("folder");
    QDir(dir.path()).mkdir("read-only folder");
    QVERIFY(::mkfifo(QFile::encodeName(dir.filePath("pipe")).constData(), 0600) == 0);
    const QString readOnlyFile = dir.filePath("read-only file");
    QFile(readOnlyFile).open(QIODevice::WriteOnly);
    const ReadOnlyPath lockedFile(readOnlyFile);
    const ReadOnlyPath lockedFolder(dir.filePath("read-only folder"));
    if (target.startsWith(u"read-only") && !(lockedFile.isReadOnly() && lockedFolder.isReadOnly()))
        QSKIP("no way to make a file read-only here");
    std::optional<FileSizeLimit> fullDisk;
    if (target == u"full disk")
        fullDisk.emplace(10);

    DataLog log;
    QString error;
    QVERIFY(!log.start(dir.filePath(target), &error));
    fullDisk.reset();
    QVERIFY(!log.isLogging());
    QVERIFY(!error.isEmpty());
    if (!reason.isEmpty())
        QCOMPARE(error, reason);
    log.append(goodRead(1)); // passed over
}

// The disk fills up after two rows: the log says why and stops; the rows before are whole.
void TestDataLog::laterWriteFailureStopsTheLog() {
    QTemporaryDir dir;
    const QString path = dir.filePath("lux.csv");
    DataLog log;
    QSignalSpy failed(&log, &DataLog::failed);
    QVERIFY(log.start(path));
    const qsizetype rowSize = records::logRow(goodRead(100)).toUtf8().size();
    {
        const FileSizeLimit fullDisk(kHeader.size() + 2 * rowSize + rowSize / 2);
        for (int lux = 100; lux < 105; ++lux)
            log.append(goodRead(lux));
        QTRY_COMPARE(failed.count(), 1);
    }
    QVERIFY(!failed.at(0).at(0).toString().isEmpty());
    QVERIFY(!log.isLogging());
    const QByteArray content = contentOf(path);
    QVERIFY(content.startsWith(kHeader.toUtf8() + records::logRow(goodRead(100)).toUtf8() +
                               records::logRow(goodRead(101)).toUtf8()));
    log.append(goodRead(200));
    QCOMPARE(contentOf(path), content);
    QCOMPARE(failed.count(), 1);
}

void TestDataLog::defaultName() {
    const QDateTime start(QDate(2026, 12, 31), QTime(14, 2, 59));
    QCOMPARE(records::defaultLogName(start), QStringLiteral("lux-20261231-1402.csv"));

    QTemporaryDir home;
    const ScopedEnv homeVariable("HOME", QFile::encodeName(home.path()));
    const ScopedEnv config("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(".config")));
    QCOMPARE(records::defaultLogPath(start), home.filePath("lux-20261231-1402.csv"));
    QVERIFY(QDir(home.path()).mkdir("Documents"));
    QCOMPARE(records::defaultLogPath(start), home.filePath("Documents/lux-20261231-1402.csv"));
}

// The time a record is stamped with: now, with the offset the local time zone has now, and
// written as the local time would be. A zone east of Greenwich, so a lost offset shows.
void TestDataLog::localNowIsTheLocalTime() {
    const ScopedEnv zone("TZ", "Asia/Shanghai");
    const QDateTime before = QDateTime::currentDateTime();
    const QDateTime now = records::localNow();
    const QDateTime after = QDateTime::currentDateTime();
    QVERIFY(before <= now && now <= after);
    QCOMPARE(now.offsetFromUtc(), 8 * 3600);
    QCOMPARE(records::recordTime(now),
             records::recordTime(QDateTime::fromMSecsSinceEpoch(now.toMSecsSinceEpoch())));
    QVERIFY2(records::recordTime(now).endsWith(u"+08:00"), qPrintable(records::recordTime(now)));
}

QTEST_GUILESS_MAIN(TestDataLog)
#include "tst_data_log.moc"
