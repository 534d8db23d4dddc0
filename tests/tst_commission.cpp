#include "controlled_bus.h"
#include "program_run.h"
#include "sim_process.h"

#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

using testsupport::ControlledBus;
using testsupport::ProgramRun;
using testsupport::SimProcess;

// Commissioning a line: the virtual bus changed while it runs, and rx4418k check telling
// whether the line holds the stations it should.
class TestCommission : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    // Each case reads the journal of its own changes.
    void init() { QFile::remove(m_config.filePath(QStringLiteral("changes.csv"))); }
    void sensorsArePluggedInAndOutWhileTheLineRuns();
    void checkFindsMissingDoubledAndUnexpected_data();
    void checkFindsMissingDoubledAndUnexpected();
    void newSensorsAreNumberedOneByOne();
    void twoAtOnceAndANumberInUseAreRefused();

private:
    ProgramRun cli(const QString &port, const QStringList &arguments);
    void start(QProcess &process, const QString &port, const QStringList &arguments);
    QString journal();
    QTemporaryDir m_config; // the CLI's settings and journal, away from the user's
    const QString m_program = m_config.filePath(QStringLiteral("rx4418k"));
};

// A copy of its own, whose settings and journal are beside it, away from the build's.
void TestCommission::initTestCase() {
    QVERIFY(m_config.isValid());
    QVERIFY(QFile::copy(QStringLiteral(RX4418K_CLI_PATH), m_program));
}

ProgramRun TestCommission::cli(const QString &port, const QStringList &arguments) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_config.path());
    process.setProcessEnvironment(environment);
    process.start(m_program, QStringList{"--port", port, "--baud", "19200"} + arguments);
    return testsupport::finishProgram(process, 60000);
}

// Each command on the control's pipe changes who answers at station 1: nobody, one sensor,
// two that collide, then the first one again once the second is unplugged.
void TestCommission::sensorsArePluggedInAndOutWhileTheLineRuns() {
    ControlledBus bus({"--sensor", "5"});
    const QString control = bus.controlPath();
    QVERIFY(!bus.path().isEmpty());
    QVERIFY(QFileInfo(control).exists());
    const auto readsAs = [&](const QString &out, int status) {
        const ProgramRun run = cli(bus.path(), {"read"});
        QCOMPARE(run.status, status);
        QVERIFY2(run.out.startsWith(out) || run.err.contains(out), qPrintable(run.out + run.err));
    };
    readsAs(QStringLiteral("no reply"), 1);
    bus.command("add 1:lux=100");
    QTRY_VERIFY(bus.log().contains(QStringLiteral("control: station 1 plugged in")));
    readsAs(QStringLiteral("100\n"), 0);
    bus.command("add 1:lux=200");
    readsAs(QStringLiteral("checksum error"), 1);
    bus.command("remove 1");
    QTRY_VERIFY(bus.log().contains(QStringLiteral("control: station 1 unplugged")));
    readsAs(QStringLiteral("100\n"), 0);
    bus.command("plug 1");
    QTRY_VERIFY(bus.log().contains(
        QStringLiteral("control: 'plug 1': not a command (add SPEC, remove STATION)")));
    QVERIFY(bus.terminate());
    QVERIFY(!QFileInfo(control).exists()); // the pipe it made is gone with it
}

void TestCommission::checkFindsMissingDoubledAndUnexpected_data() {
    QTest::addColumn<QString>("stations");
    QTest::addColumn<QString>("out");
    QTest::addColumn<int>("status");
    QTest::newRow("one missing, one doubled")
        << "1-4"
        << "station 1  lux 100  ms  ok\nstation 2  lux 200  ms  ok\n"
           "station 3  two sensors may share station 3 (checksum error)\n"
           "station 4  missing (no reply)\nstation 9  lux 900  answers, not expected\n"
           "check: 2 of 4 stations answer; 1 missing, 1 doubled, 1 not expected\n"
        << 1;
    QTest::newRow("all well, one not expected")
        << "1,2"
        << "station 1  lux 100  ms  ok\nstation 2  lux 200  ms  ok\n"
           "station 9  lux 900  answers, not expected\n"
           "check: 2 of 2 stations answer; 0 missing, 0 doubled, 1 not expected\n"
        << 0;
}

// Station 3 has two sensors, which collide; station 9 answers though it is not on the list.
// The response times vary: each line is compared without its figure.
void TestCommission::checkFindsMissingDoubledAndUnexpected() {
    QFETCH(QString, stations);
    QFETCH(QString, out);
    QFETCH(int, status);
    SimProcess bus({"--line", "--baud", "19200", "--sensor", "1:lux=100", "--sensor", "2:lux=200",
                    "--sensor", "3:lux=300", "--sensor", "3:lux=333", "--sensor", "9:lux=900"});
    QVERIFY(!bus.path().isEmpty());
    const ProgramRun run = cli(bus.path(), {"check", "--stations", stations});
    QString said = run.out;
    said.replace(QRegularExpression(QStringLiteral("  [0-9.]+ ms  ")), QStringLiteral("  ms  "));
    QCOMPARE(said, out);
    QCOMPARE(run.status, status);
}

void TestCommission::start(QProcess &process, const QString &port, const QStringList &arguments) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_config.path());
    process.setProcessEnvironment(environment);
    process.start(m_program, QStringList{"--port", port, "--baud", "19200"} + arguments);
}

// The change journal's rows of address changes, oldest first, as "1 -> 2, ok".
QString TestCommission::journal() {
    const ProgramRun run = cli(QStringLiteral("COM1"), {"journal"});
    QStringList rows;
    for (const QString &line : run.out.split(u'\n', Qt::SkipEmptyParts))
        if (line.contains(u"address "))
            rows.prepend(line.section(QStringLiteral("address "), 1));
    return rows.join(u'|');
}

namespace {} // namespace

// Five new sensors, all at station 1, connected one at a time: each gets the next number, is
// checked there and unplugged; the next is numbered by itself (--auto). One journal row each.
void TestCommission::newSensorsAreNumberedOneByOne() {
    ControlledBus bus;
    QVERIFY(!bus.path().isEmpty());
    QProcess commission;
    start(commission, bus.path(), {"commission", "--stations", "2-6", "--auto"});
    QString out;
    for (int number = 2; number <= 6; ++number) {
        bus.command(QByteArray("add 1:lux=") + QByteArray::number(100 + number));
        const QString label =
            QStringLiteral("station %1  lux %2  ok\n").arg(number).arg(100 + number);
        QTRY_VERIFY_WITH_TIMEOUT((out += commission.readAllStandardOutput()).contains(label),
                                 10000);
        bus.command("remove " + QByteArray::number(number));
    }
    const ProgramRun ended = testsupport::finishProgram(commission, 10000);
    out += ended.out;
    QCOMPARE(ended.status, 0);
    QCOMPARE(out.count(QStringLiteral("  ok\n")), 5);
    QVERIFY2(ended.err.contains(QStringLiteral("numbered 5 of 5: 2 3 4 5 6")),
             qPrintable(ended.err));
    QCOMPARE(journal(), QStringLiteral("1 -> 2, ok|1 -> 3, ok|1 -> 4, ok|1 -> 5, ok|1 -> 6, ok"));
}

// New sensors arrive at station 1 (--from 1); station 3 is on the line already. Two sensors
// plugged at once are refused and keep their number; 3 is passed over; Ctrl-C after the rest
// ends with what was numbered.
void TestCommission::twoAtOnceAndANumberInUseAreRefused() {
    ControlledBus bus({"--sensor", "3:lux=333"});
    QVERIFY(!bus.path().isEmpty());
    QProcess commission;
    start(commission, bus.path(), {"commission", "--stations", "2-5", "--from", "1", "--auto"});
    QString err;
    bus.command("add 1:lux=101");
    bus.command("add 1:lux=111");
    QTRY_VERIFY_WITH_TIMEOUT((err += commission.readAllStandardError())
                                 .contains(QStringLiteral("two sensors answer at once")),
                             10000);
    QCOMPARE(journal(), QString()); // nothing changed
    bus.command("remove 1");
    QString out;
    QTRY_VERIFY_WITH_TIMEOUT((out += commission.readAllStandardOutput())
                                 .contains(QStringLiteral("station 2  lux 101  ok")),
                             10000);
    bus.command("remove 2");
    QTRY_VERIFY_WITH_TIMEOUT((err += commission.readAllStandardError())
                                 .contains(QStringLiteral("station 3 already answers on the line: "
                                                          "passed over")),
                             10000);
    bus.command("add 1:lux=104");
    QTRY_VERIFY_WITH_TIMEOUT((out += commission.readAllStandardOutput())
                                 .contains(QStringLiteral("station 4  lux 104  ok")),
                             10000);
    ::kill(pid_t(commission.processId()), SIGINT);
    const ProgramRun ended = testsupport::finishProgram(commission, 10000);
    QVERIFY2((err + ended.err).contains(QStringLiteral("numbered 2 of 4: 2 4")),
             qPrintable(err + ended.err));
    QCOMPARE(ended.status, 1);
    QCOMPARE(journal(), QStringLiteral("1 -> 2, ok|1 -> 4, ok"));
}

QTEST_GUILESS_MAIN(TestCommission)
#include "tst_commission.moc"
