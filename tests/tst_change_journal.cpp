#include "harness.h"
#include "program_run.h"
#include "records/journal.h"
#include "scoped_env.h"
#include "sim_process.h"
#include "window/journal_window.h"
#include "window/session_records.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

using records::JournalEntry;
using testsupport::DeviceTool;
using testsupport::ScopedEnv;
using testsupport::SimProcess;

// Every parameter write and address change leaves a row in changes.csv beside the settings
// file, from the window and from rx4418k, against the virtual sensor on a pseudo-terminal.
class TestChangeJournal : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void windowWriteKnowsWhatItsBoxLastRead_data();
    void windowWriteKnowsWhatItsBoxLastRead();
    void windowAddressChange();
    void windowJournalShowsNewestFirst();
    void unwritableJournalLeavesTheWriteGood();
    void cliSetAndAddressChange();
    void cliBroadcastIsSentNotConfirmed();
    void cliPrintsTheJournalNewestFirst();
    void cliUnwritableJournalKeepsTheStatus();
    void cliShowsDamageAndEveryRowAfterIt();
    void cliJournalThatCannotBePrinted_data();
    void cliJournalThatCannotBePrinted();

private:
    std::vector<JournalEntry> windowJournal() {
        return records::readJournal(tool->h.session.records().journalPath()).entries;
    }
    std::vector<JournalEntry> cliJournal() {
        return records::readJournal(m_cliFolder.filePath(QStringLiteral("changes.csv"))).entries;
    }
    void writeParameter(int row, const QString &value);
    using Run = testsupport::ProgramRun;
    Run cli(const QStringList &arguments);

    // rx4418k in a folder of its own: the settings file and the journal beside it are ours.
    QTemporaryDir m_cliFolder;
    QString m_program;
    std::unique_ptr<SimProcess> sensor;
    std::unique_ptr<DeviceTool> tool;
};

void TestChangeJournal::initTestCase() {
    m_program = m_cliFolder.filePath(QStringLiteral("rx4418k"));
    QVERIFY(QFile::copy(QStringLiteral(RX4418K_CLI_PATH), m_program));
}

void TestChangeJournal::init() {
    sensor = std::make_unique<SimProcess>(QStringList{"--lux", "1234"});
    QVERIFY(sensor->path().startsWith(u"/dev/"));
    tool = std::make_unique<DeviceTool>(sensor->path());
    QFile::remove(m_cliFolder.filePath(QStringLiteral("changes.csv")));
}

void TestChangeJournal::cleanup() {
    tool.reset();
    sensor.reset();
}

void TestChangeJournal::writeParameter(int row, const QString &value) {
    const std::size_t rows = windowJournal().size();
    tool->h.setText(QStringLiteral("txtsetValue(%1)").arg(row), value);
    tool->h.click(QStringLiteral("cmdSet(%1)").arg(row));
    QTRY_COMPARE_WITH_TIMEOUT(windowJournal().size(), rows + 1, 3000);
}

TestChangeJournal::Run TestChangeJournal::cli(const QStringList &arguments) {
    // The per-user folder too, should the program's own folder not hold the settings.
    const ScopedEnv config("XDG_CONFIG_HOME", QFile::encodeName(m_cliFolder.path()));
    return testsupport::runProgram(m_program, arguments, 15000);
}

// The value before is what the row's box last read from that sensor, or what was last written
// to it and confirmed; unknown otherwise.
void TestChangeJournal::windowWriteKnowsWhatItsBoxLastRead_data() {
    QTest::addColumn<QString>("station");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("first"); // "read", "write 700" or nothing before the write
    QTest::addColumn<QString>("value");
    QTest::addColumn<QStringList>("expected"); // what, before, sent, outcome
    QTest::newRow("offset read first") << "1" << 1 << "read"
                                       << "600" << QStringList{"offset", "500", "600", "ok"};
    QTest::newRow("offset written before") << "1" << 1 << "write 700"
                                           << "600" << QStringList{"offset", "700", "600", "ok"};
    QTest::newRow("scale never read") << "1" << 0 << ""
                                      << "1.25" << QStringList{"scale", "", "1.2500", "ok"};
    QTest::newRow("read from another sensor")
        << "9" << 1 << "read"
        << "600" << QStringList{"offset", "", "600", "no reply"};
}

void TestChangeJournal::windowWriteKnowsWhatItsBoxLastRead() {
    QFETCH(QString, station);
    QFETCH(int, row);
    QFETCH(QString, first);
    QFETCH(QString, value);
    QFETCH(QStringList, expected);
    if (first == u"read") {
        tool->h.click(QStringLiteral("cmdREAD(%1)").arg(row));
        QTRY_VERIFY(!tool->h.session.transactions().awaitingReply());
    } else if (first.startsWith(u"write ")) {
        writeParameter(row, first.mid(6));
    }
    tool->h.setText(QStringLiteral("txtStationID"), station);
    const QDateTime before = QDateTime::currentDateTime().addMSecs(-1);
    writeParameter(row, value);
    const JournalEntry entry = windowJournal().front();
    QCOMPARE((QStringList{entry.what, entry.before, entry.sent, entry.outcome}), expected);
    QCOMPARE(entry.program, QStringLiteral("rx4418k-tool"));
    QCOMPARE(entry.port, QStringLiteral("COM1"));
    QCOMPARE(entry.device, sensor->path());
    QCOMPARE(entry.station, station.toInt());
    QVERIFY(entry.time >= before && entry.time <= QDateTime::currentDateTime());
    QCOMPARE(entry.reason.isEmpty(), entry.outcome == u"ok");
}

void TestChangeJournal::windowAddressChange() {
    tool->h.setText(QStringLiteral("txtSetID(0)"), QStringLiteral("1"));
    tool->h.setText(QStringLiteral("txtSetID(1)"), QStringLiteral("5"));
    tool->h.click(QStringLiteral("cmdChangeID"));
    QTRY_COMPARE(windowJournal().size(), std::size_t(1));
    const JournalEntry entry = windowJournal().front();
    QCOMPARE((QStringList{entry.what, entry.before, entry.sent, entry.outcome}),
             (QStringList{"address", "1", "5", "ok"}));
    QCOMPARE(entry.station, 1);
    QCOMPARE(tool->h.text(QStringLiteral("txtStationID")), QStringLiteral("5"));
}

// "修改记录" shows the rows newest first, and an open journal takes each new row.
void TestChangeJournal::windowJournalShowsNewestFirst() {
    writeParameter(1, QStringLiteral("600"));
    tool->h.session.records().journalAction()->trigger();
    window::JournalWindow *shown = tool->h.session.records().journalWindow();
    QVERIFY(shown && shown->isVisible());
    QCOMPARE(shown->table()->rowCount(), 1);
    writeParameter(1, QStringLiteral("700"));
    QCOMPARE(shown->table()->rowCount(), 2);
    const auto cell = [shown](int row, int column) {
        return shown->table()->item(row, column)->text();
    };
    QCOMPARE(cell(0, 7), QStringLiteral("700")); // the value sent
    QCOMPARE(cell(0, 6), QStringLiteral("600")); // the value before: the first write
    QCOMPARE(cell(1, 7), QStringLiteral("600"));
}

// The write went through: the light and its tooltip say so; the operator is told, once the
// exchange has ended, that the journal did not take it.
void TestChangeJournal::unwritableJournalLeavesTheWriteGood() {
    QVERIFY(QDir().mkpath(tool->h.session.records().journalPath()));
    tool->h.setText(QStringLiteral("txtsetValue(1)"), QStringLiteral("600"));
    tool->h.click(QStringLiteral("cmdSet(1)"));
    QTRY_VERIFY(!tool->h.session.transactions().awaitingReply());
    QCOMPARE(tool->h.frontLamp(), QStringLiteral("green"));
    QVERIFY(tool->h.window()
                .control(QStringLiteral("imgConnected"))
                ->toolTip()
                .contains(QStringLiteral("通讯正常")));
    QTRY_COMPARE(tool->h.messages.texts().size(), 1);
    QVERIFY2(tool->h.messages.texts()[0].startsWith(QStringLiteral("修改记录未能写入 ")),
             qPrintable(tool->h.messages.texts()[0]));
}

// set reads the value first, so the journal knows it; address --set knows the address it
// was sent to.
void TestChangeJournal::cliSetAndAddressChange() {
    tool.reset(); // the sensor's line is the command line's now
    Run set = cli({"--port", sensor->path(), "set", "offset", "600"});
    QCOMPARE(set.status, 0);
    QCOMPARE(set.out, QStringLiteral("600\n"));
    Run address = cli({"--port", sensor->path(), "--station", "1", "address", "--set", "5"});
    QCOMPARE(address.status, 0);
    Run unanswered = cli({"--port", sensor->path(), "--station", "1", "set", "offset", "650"});
    QCOMPARE(unanswered.status, 1);
    const std::vector<JournalEntry> rows = cliJournal();
    QCOMPARE(rows.size(), std::size_t(3));
    const auto fields = [](const JournalEntry &e) {
        return QStringList{e.program, e.device, QString::number(e.station), e.what, e.before,
                           e.sent,    e.outcome};
    };
    QCOMPARE(fields(rows[2]),
             (QStringList{"rx4418k", sensor->path(), "1", "offset", "500", "600", "ok"}));
    QCOMPARE(fields(rows[1]),
             (QStringList{"rx4418k", sensor->path(), "1", "address", "1", "5", "ok"}));
    // Station 1 is station 5 now: neither the read before nor the write is answered.
    QCOMPARE(fields(rows[0]),
             (QStringList{"rx4418k", sensor->path(), "1", "offset", "", "650", "no reply"}));
    // The reason is in the language rx4418k speaks: English in the suite's C locale.
    QVERIFY(rows[0].reason.contains(QStringLiteral("no reply")));
}

// No sensor answers a write to station 0: its row says it was sent, with no value before.
void TestChangeJournal::cliBroadcastIsSentNotConfirmed() {
    tool.reset();
    QCOMPARE(cli({"--port", sensor->path(), "--broadcast", "set", "scale", "1.2"}).status, 0);
    const std::vector<JournalEntry> rows = cliJournal();
    QCOMPARE(rows.size(), std::size_t(1));
    QCOMPARE((QStringList{QString::number(rows[0].station), rows[0].what, rows[0].before,
                          rows[0].sent, rows[0].outcome}),
             (QStringList{"0", "scale", "", "1.2000", "sent"}));
    // The sensor carried it out.
    const QString held = cli({"--port", sensor->path(), "get", "scale"}).out;
    QCOMPARE(held, QStringLiteral("1.2000\n"));
}

void TestChangeJournal::cliPrintsTheJournalNewestFirst() {
    tool.reset();
    QCOMPARE(cli({"--port", sensor->path(), "set", "offset", "600"}).status, 0);
    QCOMPARE(cli({"--port", sensor->path(), "set", "scale", "1.5"}).status, 0);
    const Run lines = cli({"journal"});
    QCOMPARE(lines.status, 0);
    const QStringList printed = lines.out.split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(printed.size(), 2);
    QVERIFY2(printed[0].endsWith(QStringLiteral(" station 1: scale 1.0000 -> 1.5000, ok")),
             qPrintable(printed[0]));
    QVERIFY2(printed[1].endsWith(QStringLiteral(" station 1: offset 500 -> 600, ok")),
             qPrintable(printed[1]));
    const Run json = cli({"--json", "journal"});
    QCOMPARE(json.status, 0);
    const QStringList objects = json.out.split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(objects.size(), 2);
    const QJsonObject newest = QJsonDocument::fromJson(objects[0].toUtf8()).object();
    QCOMPARE(newest.value(u"what").toString(), QStringLiteral("scale"));
    QCOMPARE(newest.value(u"program").toString(), QStringLiteral("rx4418k"));
    QCOMPARE(newest.value(u"sent").toDouble(), 1.5);
    QCOMPARE(newest.value(u"outcome").toString(), QStringLiteral("ok"));
}

// The sensor took the write: status 0 and its value, and a line on standard error.
void TestChangeJournal::cliUnwritableJournalKeepsTheStatus() {
    tool.reset();
    QVERIFY(QDir(m_cliFolder.path()).mkpath(QStringLiteral("changes.csv")));
    const Run set = cli({"--port", sensor->path(), "set", "offset", "600"});
    QVERIFY(QDir(m_cliFolder.path()).rmdir(QStringLiteral("changes.csv")));
    QCOMPARE(set.status, 0);
    QCOMPARE(set.out, QStringLiteral("600\n"));
    QVERIFY2(set.err.startsWith(QStringLiteral("rx4418k: not recorded in the journal ")),
             qPrintable(set.err));
    QCOMPARE(set.err.count(u'\n'), 1);
}

// A row torn inside its quoted reason is shown as damaged where it lies, in a line and in
// JSON, and the rows written after it are shown as written.
void TestChangeJournal::cliShowsDamageAndEveryRowAfterIt() {
    tool.reset();
    const QString journal = m_cliFolder.filePath(QStringLiteral("changes.csv"));
    QCOMPARE(cli({"--port", sensor->path(), "set", "offset", "600"}).status, 0);
    const qint64 tornAt = QFileInfo(journal).size();
    {
        QFile file(journal);
        QVERIFY(file.open(QIODevice::Append));
        file.write("2026-12-31T14:02:03.120+01:00,rx4418k,COM1,/dev/ttyUSB0,1,offset,500,700,"
                   "exception 3,\"设备异常回复 03, \"\"非法");
    }
    QCOMPARE(cli({"--port", sensor->path(), "set", "scale", "1.5"}).status, 0);
    const Run lines = cli({"journal"});
    QCOMPARE(lines.status, 0);
    const QStringList printed = lines.out.split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(printed.size(), 3);
    QVERIFY2(printed[0].endsWith(QStringLiteral(" station 1: scale 1.0000 -> 1.5000, ok")),
             qPrintable(printed[0]));
    QVERIFY2(printed[1].startsWith(QStringLiteral("damaged: 118 bytes at byte %1, no row of the "
                                                  "journal: 2026-12-31T14:02:03.120+01:00,rx4418k")
                                       .arg(tornAt)),
             qPrintable(printed[1]));
    QVERIFY2(printed[2].endsWith(QStringLiteral(" station 1: offset 500 -> 600, ok")),
             qPrintable(printed[2]));
    QCOMPARE(lines.err, QStringLiteral("rx4418k: %1: 1 damaged row(s)\n").arg(journal));

    const Run json = cli({"--json", "journal"});
    const QStringList objects = json.out.split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(objects.size(), 3);
    const QJsonObject damage = QJsonDocument::fromJson(objects[1].toUtf8()).object();
    QCOMPARE(damage.value(u"offset").toDouble(), double(tornAt));
    QCOMPARE(damage.value(u"bytes").toDouble(), 118.0);
    QVERIFY(damage.value(u"damaged").toString().startsWith(u"2026-12-31T14:02:03.120+01:00,"));
}

// Whatever stands in the journal's place, it opens no port and says what is wrong in one line.
void TestChangeJournal::cliJournalThatCannotBePrinted_data() {
    QTest::addColumn<QString>("inItsPlace");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("error");
    QTest::newRow("nothing written yet") << "" << QStringList{"journal"} << 0 << "";
    QTest::newRow("a folder") << "folder" << QStringList{"journal"} << 2 << "rx4418k: cannot read ";
    QTest::newRow("a folder, JSON")
        << "folder" << QStringList{"--json", "journal"} << 2 << "rx4418k: cannot read ";
    QTest::newRow("an argument") << "" << QStringList{"journal", "all"} << 2
                                 << "rx4418k: journal takes no argument";
}

void TestChangeJournal::cliJournalThatCannotBePrinted() {
    QFETCH(QString, inItsPlace);
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, error);
    tool.reset();
    const QString journal = m_cliFolder.filePath(QStringLiteral("changes.csv"));
    if (inItsPlace == u"folder")
        QVERIFY(QDir().mkpath(journal));
    const Run printed = cli(arguments);
    if (inItsPlace == u"folder")
        QVERIFY(QDir().rmdir(journal));
    QCOMPARE(printed.status, status);
    QCOMPARE(printed.err.section(u'\n', 0, 0).left(error.size()), error);
    QCOMPARE(printed.err.count(u'\n'), error.isEmpty() ? 0 : 1);
    if (arguments.contains(u"--json"))
        QVERIFY(printed.out.startsWith(QStringLiteral("{\"error\":")));
    else
        QCOMPARE(printed.out, QString());
}

QTEST_MAIN(TestChangeJournal)
#include "tst_change_journal.moc"
