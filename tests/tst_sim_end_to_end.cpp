#include "harness.h"
#include "link/qt_serial_component.h"
#include "sim_process.h"

#include <QProcess>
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

private:
    // Clicks a button and waits for the receive event its reply raises.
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
    const int before = h->state().ReplyCount;
    h->click(button);
    QTRY_VERIFY(h->state().ReplyCount > before);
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

QTEST_MAIN(TestSimEndToEnd)
#include "tst_sim_end_to_end.moc"
