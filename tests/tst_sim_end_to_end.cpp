#include "harness.h"
#include "link/qt_serial_component.h"
#include "sim_process.h"
#include "transactions/transactions.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

using testsupport::Harness;

using testsupport::SimProcess;

// The tool's window and QSerialPort component against the running virtual sensor, and an
// independent Modbus master against the same sensor.
class TestSimEndToEnd : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void dataQueryShowsTheSensorsValue();
    void scaleFactorWrittenReadsBackAndDoublesTheValue();
    void addressChangeMovesTheStation();
    void independentMasterReadsTheDefaults();
    void timedLineReplyInPiecesIsTakenWhole();
    void timedLinePollingAt4800KeepsUp();
    void pollingWaitsForASlowSensorsReply();
    void timedLineWriteEchoIsTakenWhole();
    void faultyRepliesNeverShowAsGood();
    void timedLineHearsOnlyItsRate();

private:
    // Clicks a button and waits for its reply to be counted.
    void clickAndAwaitReply(const QString &button);
    SimProcess *sensor = nullptr;
    std::unique_ptr<testsupport::DeviceTool> tool;
    seriallink::QtSerialComponent *comm = nullptr;
    Harness *h = nullptr;
};

void TestSimEndToEnd::init() {
    sensor = new SimProcess({"--lux", "1234"});
    QVERIFY2(sensor->path().startsWith(u"/dev/"), qPrintable(sensor->path()));
    tool = std::make_unique<testsupport::DeviceTool>(sensor->path());
    comm = &tool->comm;
    h = &tool->h;
    QVERIFY(h->state().PortReady);
}

void TestSimEndToEnd::cleanup() {
    tool.reset();
    delete sensor;
}

void TestSimEndToEnd::clickAndAwaitReply(const QString &button) {
    const int before = h->session.transactions().lineEventCount();
    h->click(button);
    QTRY_VERIFY(h->session.transactions().lineEventCount() > before);
    QVERIFY(h->messages.shown.isEmpty());
}

void TestSimEndToEnd::dataQueryShowsTheSensorsValue() {
    clickAndAwaitReply(QStringLiteral("comDoOnce"));
    QCOMPARE(h->text(QStringLiteral("txtValue(0)")), QStringLiteral("1234"));
    QCOMPARE(h->frontLamp(), QStringLiteral("green"));
}

void TestSimEndToEnd::scaleFactorWrittenReadsBackAndDoublesTheValue() {
    h->setText(QStringLiteral("txtsetValue(0)"), QStringLiteral("2.0000"));
    clickAndAwaitReply(QStringLiteral("cmdSet(0)"));
    QCOMPARE(h->text(QStringLiteral("txtState")).left(12), QStringLiteral(" 01 06 0A 01"));
    h->setText(QStringLiteral("txtsetValue(0)"), QString());
    clickAndAwaitReply(QStringLiteral("cmdREAD(0)"));
    QCOMPARE(h->text(QStringLiteral("txtsetValue(0)")), QStringLiteral("2.0000"));
    clickAndAwaitReply(QStringLiteral("comDoOnce"));
    QCOMPARE(h->text(QStringLiteral("txtValue(0)")), QStringLiteral("2468"));
}

void TestSimEndToEnd::addressChangeMovesTheStation() {
    h->setText(QStringLiteral("txtSetID(1)"), QStringLiteral("7"));
    clickAndAwaitReply(QStringLiteral("cmdChangeID"));
    QCOMPARE(h->text(QStringLiteral("txtStationID")), QStringLiteral("7"));
    clickAndAwaitReply(QStringLiteral("comDoOnce"));
    QVERIFY(h->text(QStringLiteral("txtCommand")).startsWith(u"07 03"));
    QCOMPARE(h->text(QStringLiteral("txtValue(0)")), QStringLiteral("1234"));
    clickAndAwaitReply(QStringLiteral("cmdReadAdd"));
    QCOMPARE(h->text(QStringLiteral("txtSetID(0)")), QStringLiteral("7"));
}

void TestSimEndToEnd::independentMasterReadsTheDefaults() {
    h->window().close();
    comm->setPortOpen(false); // one client on the line at a time
    const QString mbpoll = QStandardPaths::findExecutable(QStringLiteral("mbpoll"));
    QVERIFY2(!mbpoll.isEmpty(), "mbpoll is missing: scripts/test installs it");
    QProcess master;
    master.start(mbpoll, {"-m", "rtu", "-a", "1", "-b", "9600", "-P", "none", "-t", "4", "-0", "-r",
                          "0", "-c", "6", "-1", sensor->path()});
    QVERIFY(master.waitForFinished(10000));
    const QString out = QString::fromLocal8Bit(master.readAllStandardOutput());
    QCOMPARE(master.exitCode(), 0);
    const QStringList expected = {"[0]: \t1234", "[1]: \t10000", "[2]: \t500",
                                  "[3]: \t700",  "[4]: \t3500",  "[5]: \t65535"};
    for (const QString &line : expected)
        QVERIFY2(out.contains(line), qPrintable(line + QStringLiteral(" not in:\n") + out));
}

// On a timed line a reply arrives a byte at a time; the framer holds it back until the whole
// reply is in.
void TestSimEndToEnd::timedLineReplyInPiecesIsTakenWhole() {
    SimProcess timed({"--line", "--lux", "1234"});
    testsupport::DeviceTool onLine(timed.path());
    Harness &t = onLine.h;
    t.setText(QStringLiteral("txtDataLength"), QStringLiteral("6"));
    t.click(QStringLiteral("comDoOnce"));
    QTRY_COMPARE(t.session.transactions().lineEventCount(), 1);
    QCOMPARE(t.text(QStringLiteral("txtState")),
             QStringLiteral(" 01 03 0C 04 D2 27 10 01 F4 02 BC 0D AC FF FF 5B B3"));
    QCOMPARE(t.text(QStringLiteral("txtValue(0)")), QStringLiteral("1234"));
    QCOMPARE(t.text(QStringLiteral("txtValue(1)")), QStringLiteral("100.00"));
    QCOMPARE(t.frontLamp(), QStringLiteral("green"));
}

// At 4800 baud a one-register exchange takes about 40 ms of the 50 ms period: every poll is
// still answered before the next.
void TestSimEndToEnd::timedLinePollingAt4800KeepsUp() {
    SimProcess timed({"--line", "--baud", "4800", "--lux", "1234"});
    testsupport::DeviceTool onLine(timed.path(), 4800);
    Harness &t = onLine.h;
    t.setText(QStringLiteral("txtTimerSet"), QStringLiteral("50"));
    t.click(QStringLiteral("comDoOnce")); // the first reply sets the baseline
    QTRY_COMPARE(t.session.transactions().lineEventCount(), 1);
    // A reply takes about 40 of the 50 ms here. QTRY_* sleeps 10 ms between its looks,
    // which would hold the replies back; a signal spy runs the event loop without pause.
    QSignalSpy events(&onLine.comm, &seriallink::SerialComponent::bytesArrived);
    t.click(QStringLiteral("cmdOneM"));
    while (t.text(QStringLiteral("lblCounter")).toInt() < 20 && t.messages.shown.isEmpty())
        QVERIFY(events.wait(1000));
    t.click(QStringLiteral("cmdStopOnce"));
    // The last reply may still be coming, a byte at a time.
    while (t.text(QStringLiteral("lblErrCounter")) != t.text(QStringLiteral("lblCounter")))
        QVERIFY(events.wait(1000));
    // One reply counted per poll: lblErrCounter and lblCounter both started at 1.
    QCOMPARE(t.text(QStringLiteral("lblErrCounter")), t.text(QStringLiteral("lblCounter")));
    QCOMPARE(t.text(QStringLiteral("txtState")), QStringLiteral(" 01 03 02 04 D2 3A D9"));
    QVERIFY(t.messages.shown.isEmpty());
}

// Polling at 50 ms for six registers from a sensor that answers 40 ms after the request: an
// exchange takes longer than the period, so the ticks that find it still waiting send nothing.
// Nothing collides on the line and every request sent gets its own reply, decoded whole.
void TestSimEndToEnd::pollingWaitsForASlowSensorsReply() {
    SimProcess timed({"--line", "--baud", "9600", "--lux", "1234", "--sensor", "1:turnaround=40"});
    testsupport::DeviceTool onLine(timed.path());
    Harness &t = onLine.h;
    transactions::Transactions &engine = t.session.transactions();
    t.setText(QStringLiteral("txtTimerSet"), QStringLiteral("50"));
    t.setText(QStringLiteral("txtDataLength"), QStringLiteral("6"));
    QSignalSpy events(&onLine.comm, &seriallink::SerialComponent::bytesArrived);
    QElapsedTimer running;
    running.start();
    t.click(QStringLiteral("cmdOneM"));
    while (running.elapsed() < 3000 && t.messages.shown.isEmpty())
        events.wait(100);
    t.click(QStringLiteral("cmdStopOnce"));
    QTRY_VERIFY(!engine.awaitingReply());
    const int sent = t.text(QStringLiteral("lblCounter")).toInt() - 1;
    QVERIFY2(sent >= 20, qPrintable(QString::number(sent)));
    const QString summary = timed.summary();
    QVERIFY2(summary.contains(QStringLiteral("collisions 0,")), qPrintable(summary));
    QVERIFY2(summary.contains(QStringLiteral("station 1: heard %1, answered %1, bad 0").arg(sent)),
             qPrintable(summary));
    // One reply counted per request: lblErrCounter and lblCounter both started at 1.
    QCOMPARE(t.text(QStringLiteral("lblErrCounter")), t.text(QStringLiteral("lblCounter")));
    QCOMPARE(t.text(QStringLiteral("txtState")),
             QStringLiteral(" 01 03 0C 04 D2 27 10 01 F4 02 BC 0D AC FF FF 5B B3"));
    QCOMPARE(t.text(QStringLiteral("txtValue(0)")), QStringLiteral("1234"));
    QCOMPARE(t.frontLamp(), QStringLiteral("green"));
    QVERIFY(t.messages.shown.isEmpty());
}

// The echo of a write arrives a byte at a time like any reply; all eight bytes are taken.
void TestSimEndToEnd::timedLineWriteEchoIsTakenWhole() {
    SimProcess timed({"--line", "--lux", "1234"});
    testsupport::DeviceTool onLine(timed.path());
    Harness &t = onLine.h;
    t.setText(QStringLiteral("txtsetValue(1)"), QStringLiteral("500"));
    t.click(QStringLiteral("cmdSet(1)"));
    QTRY_COMPARE(t.session.transactions().lineEventCount(), 1);
    QCOMPARE(t.text(QStringLiteral("txtState")), QStringLiteral(" 01 06 0A 02 01 F4 2B C5"));
    QCOMPARE(t.frontLamp(), QStringLiteral("green"));
}

// A sensor that corrupts and drops replies: a value on view is always the sensor's own, and
// every exchange that failed leaves a red light and its reason in the tooltip.
void TestSimEndToEnd::faultyRepliesNeverShowAsGood() {
    SimProcess faulty({"--corrupt", "30", "--drop", "30", "--lux", "1234", "--seed", "11"});
    testsupport::DeviceTool tool(faulty.path());
    Harness &t = tool.h;
    transactions::Transactions &engine = t.session.transactions();
    QSignalSpy replies(&tool.comm, &seriallink::SerialComponent::bytesArrived);
    int good = 0, failed = 0;
    for (int poll = 0; poll < 60; ++poll) {
        t.setText(QStringLiteral("txtValue(0)"), QString());
        t.click(QStringLiteral("comDoOnce"));
        // The sim answers within a millisecond; a dropped request stands for the reply time
        // running out.
        while (engine.awaitingReply() && replies.wait(100)) {
        }
        if (engine.awaitingReply())
            engine.replyTimedOut();
        const QString tip = t.window().control(QStringLiteral("imgConnected"))->toolTip();
        if (t.frontLamp() == u"green") {
            ++good;
            QCOMPARE(t.text(QStringLiteral("txtValue(0)")), QStringLiteral("1234"));
            QVERIFY2(tip.contains(QStringLiteral("通讯正常")), qPrintable(tip));
        } else {
            ++failed;
            QCOMPARE(t.frontLamp(), QStringLiteral("red"));
            QCOMPARE(t.text(QStringLiteral("txtValue(0)")), QString());
            QVERIFY2(tip.contains(QStringLiteral("通讯失败")), qPrintable(tip));
        }
    }
    QVERIFY2(good > 10 && failed > 10,
             qPrintable(QStringLiteral("%1 good, %2 failed").arg(good).arg(failed)));
    QVERIFY(t.messages.shown.isEmpty());
}

// On a timed line a client at another rate is noise to the sensor, as on a real line.
void TestSimEndToEnd::timedLineHearsOnlyItsRate() {
    SimProcess timed({"--line", "--baud", "9600", "--lux", "1234", "--log"});
    {
        testsupport::DeviceTool wrongRate(timed.path(), 19200);
        wrongRate.h.click(QStringLiteral("comDoOnce"));
        QTRY_VERIFY_WITH_TIMEOUT(!wrongRate.h.session.transactions().awaitingReply(), 3000);
        QCOMPARE(wrongRate.h.frontLamp(), QStringLiteral("red"));
        QVERIFY(!timed.log().contains(QStringLiteral(" in ")));
    }
    testsupport::DeviceTool rightRate(timed.path(), 9600);
    rightRate.h.click(QStringLiteral("comDoOnce"));
    QTRY_COMPARE(rightRate.h.text(QStringLiteral("txtValue(0)")), QStringLiteral("1234"));
}

QTEST_MAIN(TestSimEndToEnd)
#include "tst_sim_end_to_end.moc"
