#include "codec/frame.h"
#include "file_faults.h"
#include "harness.h"
#include "pty_responder.h"
#include "records/csv.h"
#include "records/trend.h"
#include "sim_process.h"
#include "window/control_table.h"
#include "window/journal_window.h"
#include "window/session_records.h"
#include "window/trend_companion.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

using testsupport::DeviceTool;
using testsupport::PtyPair;
using testsupport::PtyResponder;
using testsupport::SimProcess;

namespace {

// How the pty's device answers the next request.
enum class Answer { Good, BadChecksum, None };

// A one-register reply of 1234 lux from station 1, or one whose checksum does not check.
QByteArray answerFor(Answer answer) {
    QByteArray reply = codec::withChecksum(QByteArray::fromHex("01030204D2"));
    if (answer == Answer::BadChecksum)
        reply[reply.size() - 1] = char(reply.back() ^ 0x5A);
    return answer == Answer::None ? QByteArray() : reply;
}

std::vector<QStringList> logRows(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return records::parseCsv(QString::fromUtf8(file.readAll()));
}

// The menu a right-click on the widget pops up; null when none came.
QMenu *rightClick(QWidget *widget) {
    const QPoint at(3, 3);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, widget->mapToGlobal(at));
    QApplication::sendEvent(widget, &event);
    return qobject_cast<QMenu *>(QApplication::activePopupWidget());
}

QStringList actionTexts(const QMenu *menu) {
    QStringList texts;
    for (const QAction *action : menu->actions())
        texts << action->text();
    return texts;
}

} // namespace

// The trend, the data log and the journal as the window reaches them: its context menus and
// shortcuts, and what every exchange leaves in them, over a pseudo-terminal.
class TestWindowRecords : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void menusOfferTheRecords_data();
    void menusOfferTheRecords();
    void shortcutsReachTheRecords_data();
    void shortcutsReachTheRecords();
    void logTakesEveryExchange();
    void unwritableLogIsRefusedBeforeItStarts();
    void trendTakesThePollsFromWhenItOpens();
    void pollsWhileThePortIsLostAreFailures();
    void recordsFailureWhilePollingHoldsNothingUp_data();
    void recordsFailureWhilePollingHoldsNothingUp();

private:
    // The effect of one of the three actions: "trend" open, the log's file "asked", or the
    // "journal" open.
    QString effectSeen();
    window::SessionRecords &records() { return tool->h.session.records(); }
    QString lightTip() {
        return tool->h.window().control(QStringLiteral("imgConnected"))->toolTip();
    }
    // An exchange whose record fails: a parameter write with the journal a folder, or any
    // exchange with the disk under the data log full.
    void failARecord(const QString &record);

    QTemporaryDir m_scratch;
    std::unique_ptr<PtyPair> m_pty;
    std::unique_ptr<PtyResponder> m_device;
    Answer m_answer = Answer::Good;
    std::unique_ptr<DeviceTool> tool;
    int m_asked = 0; // how often the log asked for its file
    QString m_logFile;
};

void TestWindowRecords::init() {
    m_pty = std::make_unique<PtyPair>();
    m_answer = Answer::Good;
    m_device = std::make_unique<PtyResponder>(
        *m_pty, [this](const QByteArray &) { return answerFor(m_answer); });
    tool = std::make_unique<DeviceTool>(m_pty->slavePath());
    m_asked = 0;
    m_logFile = m_scratch.filePath(QStringLiteral("lux-20261231-1402.csv"));
    QFile::remove(m_logFile);
    records().setFileChooser([this](const QString &suggested) {
        ++m_asked;
        // Named with the minute it starts, in the documents folder.
        return QFileInfo(suggested).fileName().startsWith(u"lux-") ? m_logFile : QString();
    });
}

void TestWindowRecords::cleanup() {
    tool.reset();
    m_device.reset();
    m_pty.reset();
}

QString TestWindowRecords::effectSeen() {
    QStringList seen;
    if (records().trendWindow() && records().trendWindow()->widget().isVisible())
        seen << QStringLiteral("trend");
    if (m_asked > 0)
        seen << QStringLiteral("asked");
    if (records().journalWindow() && records().journalWindow()->isVisible())
        seen << QStringLiteral("journal");
    return seen.join(u' ');
}

// The value box and each lamp of the light offer the three; the box keeps its own editing
// entries (copy, select all) below them.
void TestWindowRecords::menusOfferTheRecords_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("effect");
    for (const char *control : {"txtValue(0)", "imgNotConnected", "ImgYellow", "imgConnected"}) {
        QTest::addRow("%s trend", control) << control << "趋势图"
                                           << "trend";
        QTest::addRow("%s log", control) << control << "记录数据…"
                                         << "asked";
        QTest::addRow("%s journal", control) << control << "修改记录"
                                             << "journal";
    }
}

void TestWindowRecords::menusOfferTheRecords() {
    QFETCH(QString, control);
    QFETCH(QString, action);
    QFETCH(QString, effect);
    QWidget *widget = tool->h.window().control(control);
    QMenu *menu = rightClick(widget);
    QVERIFY(menu);
    const QStringList texts = actionTexts(menu);
    QCOMPARE(texts.mid(0, 3), (QStringList{"趋势图", "记录数据…", "修改记录"}));
    if (control == u"txtValue(0)") {
        QVERIFY2(texts.size() > 4, qPrintable(texts.join(u',')));
        QVERIFY(widget->toolTip().startsWith(QStringLiteral("右键")));
        for (const char *keys : {"Ctrl+T", "Ctrl+L", "Ctrl+J"})
            QVERIFY(widget->toolTip().contains(QLatin1String(keys)));
    }
    menu->actions().at(int(texts.indexOf(action)))->trigger();
    menu->close();
    QCOMPARE(effectSeen(), effect);
}

// From whichever control has the focus.
void TestWindowRecords::shortcutsReachTheRecords_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("focus");
    QTest::addColumn<QString>("effect");
    QTest::newRow("Ctrl+T in the station field") << int(Qt::Key_T) << "txtStationID"
                                                 << "trend";
    QTest::newRow("Ctrl+L in the value box") << int(Qt::Key_L) << "txtValue(0)"
                                             << "asked";
    QTest::newRow("Ctrl+J on a button") << int(Qt::Key_J) << "comDoOnce"
                                        << "journal";
    QTest::newRow("Ctrl+T in the receive box") << int(Qt::Key_T) << "txtState"
                                               << "trend";
}

void TestWindowRecords::shortcutsReachTheRecords() {
    QFETCH(int, key);
    QFETCH(QString, focus);
    QFETCH(QString, effect);
    window::MainWindow &w = tool->h.window();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QWidget *target = w.control(focus);
    target->setFocus();
    QTRY_VERIFY(target->hasFocus());
    const QString textBefore = testsupport::shownText(target);
    QTest::keyClick(target, Qt::Key(key), Qt::ControlModifier);
    QCOMPARE(effectSeen(), effect);
    QCOMPARE(testsupport::shownText(target), textBefore); // the key went to no control
}

// Every exchange is a row, good or not, each in the log's columns; the title names the file
// while the log is written.
void TestWindowRecords::logTakesEveryExchange() {
    window::MainWindow &w = tool->h.window();
    const QString caption = w.windowTitle();
    records().logAction()->trigger();
    QVERIFY(records().dataLog().isLogging());
    QCOMPARE(w.windowTitle(), caption + QStringLiteral(" — 记录中 lux-20261231-1402.csv"));
    QCOMPARE(records().logAction()->text(), QStringLiteral("停止记录"));
    for (Answer answer : {Answer::Good, Answer::BadChecksum, Answer::None, Answer::Good}) {
        m_answer = answer;
        const int before = m_device->requests();
        tool->h.click(QStringLiteral("comDoOnce"));
        QTRY_COMPARE(m_device->requests(), before + 1);
        QTRY_VERIFY(!tool->h.session.transactions().awaitingReply());
    }
    // A read of a parameter is an exchange too; it carries no lux.
    m_answer = Answer::Good;
    tool->h.click(QStringLiteral("cmdREAD(1)"));
    QTRY_VERIFY(!tool->h.session.transactions().awaitingReply());
    records().logAction()->trigger();
    QVERIFY(!records().dataLog().isLogging());
    QCOMPARE(w.windowTitle(), caption);

    const std::vector<QStringList> rows = logRows(m_logFile);
    QCOMPARE(rows.size(), std::size_t(6));
    QCOMPARE(rows[0], (QStringList{"time", "lux", "outcome", "station", "reason"}));
    const QStringList lux = {"1234", "", "", "1234", ""};
    const QStringList outcomes = {"ok", "checksum error", "no reply", "ok", "ok"};
    QDateTime previous;
    for (std::size_t i = 1; i < rows.size(); ++i) {
        const QStringList &row = rows[i];
        QCOMPARE(row.size(), 5);
        const QDateTime time = records::parseRecordTime(row[0]);
        QVERIFY2(time.isValid() && time >= previous, qPrintable(row[0]));
        previous = time;
        QCOMPARE(row[1], lux[qsizetype(i - 1)]);
        QCOMPARE(row[2], outcomes[qsizetype(i - 1)]);
        QCOMPARE(row[3], QStringLiteral("1"));
        QCOMPARE(row[4].isEmpty(), row[2] == u"ok");
    }
    QVERIFY(rows[3][4].contains(QStringLiteral("无回复")));
}

void TestWindowRecords::unwritableLogIsRefusedBeforeItStarts() {
    QVERIFY(QDir(m_scratch.path()).mkpath(QStringLiteral("lux-20261231-1402.csv")));
    window::MainWindow &w = tool->h.window();
    const QString caption = w.windowTitle();
    records().logAction()->trigger();
    QVERIFY(!records().dataLog().isLogging());
    QCOMPARE(w.windowTitle(), caption);
    QCOMPARE(tool->h.messages.texts().size(), 1);
    QVERIFY2(tool->h.messages.texts()[0].startsWith(QStringLiteral("无法记录到 ") + m_logFile),
             qPrintable(tool->h.messages.texts()[0]));
    QVERIFY(tool->h.messages.texts()[0].endsWith(QStringLiteral("是文件夹")));
    QCOMPARE(records().logAction()->text(), QStringLiteral("记录数据…"));
    QVERIFY(QDir(m_scratch.path()).rmdir(QStringLiteral("lux-20261231-1402.csv")));
}

// The trend holds every exchange since the window's start, opened or not: a good reply is a
// point, a failed one a gap, and the value the box keeps in grey after a failure is no new
// point.
void TestWindowRecords::trendTakesThePollsFromWhenItOpens() {
    tool->h.click(QStringLiteral("comDoOnce"));
    QTRY_VERIFY(!tool->h.session.transactions().awaitingReply());
    records().trendAction()->trigger();
    // The trend's window, from its module beside the program.
    window::TrendCompanion *trend = records().trendWindow();
    QVERIFY(trend && trend->widget().isVisible());
    QCOMPARE(trend->widget().metaObject()->className(), "window::TrendWindow");
    QVERIFY(trend->widget().findChild<QWidget *>(QStringLiteral("chart")));
    // The query before it opened is in it.
    QCOMPARE(trend->trend().statistics(0, trend->trend().lastTime()).values, 1);
    tool->h.setText(QStringLiteral("txtTimerSet"), QStringLiteral("50"));
    tool->h.click(QStringLiteral("cmdOneM"));
    const auto stats = [trend] { return trend->trend().statistics(0, trend->trend().lastTime()); };
    QTRY_VERIFY(stats().values >= 3);
    m_answer = Answer::None;
    QTRY_VERIFY(stats().failures >= 2);
    m_answer = Answer::Good;
    QTRY_VERIFY(trend->trend().buckets().back().values == 1);
    tool->h.click(QStringLiteral("cmdStopOnce"));
    QTRY_VERIFY(!tool->h.session.transactions().awaitingReply());
    const records::TrendStatistics seen = stats();
    QCOMPARE(seen.low, 1234);
    QCOMPARE(seen.high, 1234);
    // Polls and points agree: every poll sent (the counter starts at 1) ended as one value or
    // one failure, and the query before polling as one more.
    QCOMPARE(seen.values + seen.failures, int(tool->h.session.transactions().pollCount()));
}

// The adapter pulled while polling: nothing goes out until it is back, yet every poll in the gap
// is a failure in the log ("port lost") and in the trend, the value box turns grey, and the
// counter of requests sent stands still.
void TestWindowRecords::pollsWhileThePortIsLostAreFailures() {
    records().logAction()->trigger();
    QVERIFY(records().dataLog().isLogging());
    records().trendAction()->trigger();
    window::TrendCompanion *trend = records().trendWindow();
    tool->h.setText(QStringLiteral("txtTimerSet"), QStringLiteral("50"));
    tool->h.click(QStringLiteral("cmdOneM"));
    QTRY_VERIFY(m_device->replies() >= 2);
    m_device.reset();
    m_pty->closeMaster(); // unplugged
    transactions::Transactions &engine = tool->h.session.transactions();
    QTRY_VERIFY(!engine.awaitingReply() &&
                trend->trend().statistics(0, trend->trend().lastTime()).failures >= 1);
    const auto sent = engine.pollCount();
    const auto failures = [trend] {
        return trend->trend().statistics(0, trend->trend().lastTime()).failures;
    };
    const int failedBefore = failures();
    QTRY_VERIFY(failures() >= failedBefore + 3); // three polls in the gap, at least
    QCOMPARE(engine.pollCount(), sent);
    QCOMPARE(tool->h.edit(QStringLiteral("txtValue(0)"))->palette().color(QPalette::Text),
             QColor(0x80, 0x80, 0x80)); // grey: the value is from before the gap
    QCOMPARE(tool->h.text(QStringLiteral("txtValue(0)")), QStringLiteral("1234"));
    tool->h.click(QStringLiteral("cmdStopOnce"));
    records().logAction()->trigger();
    const std::vector<QStringList> rows = logRows(m_logFile);
    QVERIFY(rows.size() >= 6);
    const QStringList &last = rows.back();
    QCOMPARE(last.size(), 5);
    QCOMPARE(last[1], QString());
    QCOMPARE(last[2], QStringLiteral("port lost"));
    QCOMPARE(last[3], QStringLiteral("1"));
    QVERIFY2(last[4].contains(QStringLiteral("每秒重新打开一次")), qPrintable(last[4]));
}

void TestWindowRecords::failARecord(const QString &record) {
    if (record == u"journal") {
        tool->h.setText(QStringLiteral("txtsetValue(1)"), QStringLiteral("600"));
        tool->h.click(QStringLiteral("cmdSet(1)"));
        return;
    }
    std::optional<testsupport::FileSizeLimit> fullDisk;
    fullDisk.emplace(rlim_t(QFileInfo(m_logFile).size() + 10));
    const int before = m_device->requests();
    if (!tool->h.session.transactions().pollingTimer().isActive())
        tool->h.click(QStringLiteral("comDoOnce"));
    QTRY_VERIFY(!records().dataLog().isLogging());
    QVERIFY(m_device->requests() > before);
}

// Nobody may be there to acknowledge a message box, and polling would wait on it: while polling,
// a journal row not written or the data log stopped is told in the title and the light's
// tooltip, and polling goes on. With no polling running a box says it too. It stays in the
// title until the journal is shown or a log starts again.
void TestWindowRecords::recordsFailureWhilePollingHoldsNothingUp_data() {
    QTest::addColumn<QString>("record");
    QTest::addColumn<QString>("titleSays");
    QTest::addColumn<QString>("tipSays");
    const QString log = QFileInfo(m_logFile).fileName();
    QTest::newRow("journal not written") << "journal" << QStringLiteral(" — 修改记录未能写入")
                                         << QStringLiteral("修改记录未能写入 ");
    QTest::newRow("data log stopped") << "log" << QStringLiteral(" — 数据记录已停止 ") + log
                                      << QStringLiteral("数据记录已停止，") + m_logFile;
}

void TestWindowRecords::recordsFailureWhilePollingHoldsNothingUp() {
    QFETCH(QString, record);
    QFETCH(QString, titleSays);
    QFETCH(QString, tipSays);
    window::MainWindow &w = tool->h.window();
    QVERIFY(QDir().mkpath(records().journalPath())); // a folder in the journal's place
    records().logAction()->trigger();
    QVERIFY(records().dataLog().isLogging());
    const QString logging = w.windowTitle();
    transactions::Transactions &engine = tool->h.session.transactions();
    tool->h.setText(QStringLiteral("txtTimerSet"), QStringLiteral("50"));
    tool->h.click(QStringLiteral("cmdOneM"));
    QTRY_VERIFY(engine.pollCount() >= 3);

    failARecord(record);
    const auto sent = engine.pollCount();
    QTRY_VERIFY(engine.pollCount() >= sent + 5); // polling goes on
    QVERIFY2(tool->h.messages.texts().isEmpty(), qPrintable(tool->h.messages.texts().join(u'|')));
    QVERIFY2(w.windowTitle().endsWith(titleSays), qPrintable(w.windowTitle()));
    // The exchanges since have each said how they ended, the failure still below.
    QVERIFY2(lightTip().contains(tipSays), qPrintable(lightTip()));

    tool->h.click(QStringLiteral("cmdStopOnce"));
    QTRY_VERIFY(!engine.awaitingReply());
    if (record == u"log")
        QVERIFY(records().startLog(m_logFile));
    failARecord(record);
    QTRY_COMPARE(tool->h.messages.texts().size(), 1);
    QVERIFY2(tool->h.messages.texts()[0].startsWith(tipSays),
             qPrintable(tool->h.messages.texts()[0]));
    QVERIFY(w.windowTitle().endsWith(titleSays));

    if (record == u"journal")
        records().journalAction()->trigger();
    else
        QVERIFY(records().startLog(m_logFile));
    QCOMPARE(w.windowTitle(), logging);
    QVERIFY2(!lightTip().contains(tipSays), qPrintable(lightTip()));
    records().stopLog();
}

QTEST_MAIN(TestWindowRecords)
#include "tst_window_records.moc"
