#include "program_run.h"
#include "sim_process.h"

#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using testsupport::ProgramRun;
using testsupport::SimProcess;

// Commissioning a line: the virtual bus changed while it runs, and rx4418k check telling
// whether the line holds the stations it should.
class TestCommission : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QVERIFY(m_config.isValid()); }
    void sensorsArePluggedInAndOutWhileTheLineRuns();
    void checkFindsMissingDoubledAndUnexpected_data();
    void checkFindsMissingDoubledAndUnexpected();

private:
    ProgramRun cli(const QString &port, const QStringList &arguments);
    QTemporaryDir m_config; // the CLI's settings and journal, away from the user's
};

ProgramRun TestCommission::cli(const QString &port, const QStringList &arguments) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_config.path());
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(RX4418K_CLI_PATH),
                  QStringList{"--port", port, "--baud", "19200"} + arguments);
    return testsupport::finishProgram(process, 60000);
}

// Each command on the control's pipe changes who answers at station 1: nobody, one sensor,
// two that collide, then the first one again once the second is unplugged.
void TestCommission::sensorsArePluggedInAndOutWhileTheLineRuns() {
    QTemporaryDir folder;
    const QString control = folder.filePath(QStringLiteral("bus.ctl"));
    SimProcess bus({"--line", "--baud", "19200", "--sensor", "5", "--control", control});
    QVERIFY(!bus.path().isEmpty());
    QVERIFY(QFileInfo(control).exists());
    // Each command is said on the sensor's standard error once it has been carried out.
    const auto command = [&](const QByteArray &line) {
        const qsizetype said = bus.log().count(QStringLiteral("control: "));
        QFile pipe(control);
        QVERIFY(pipe.open(QIODevice::WriteOnly));
        pipe.write(line + '\n');
        pipe.close();
        QTRY_COMPARE(bus.log().count(QStringLiteral("control: ")), said + 1);
    };
    const auto readsAs = [&](const QString &out, int status) {
        const ProgramRun run = cli(bus.path(), {"read"});
        QCOMPARE(run.status, status);
        QVERIFY2(run.out.startsWith(out) || run.err.contains(out), qPrintable(run.out + run.err));
    };
    readsAs(QStringLiteral("no reply"), 1);
    command("add 1:lux=100");
    QTRY_VERIFY(bus.log().contains(QStringLiteral("control: station 1 plugged in")));
    readsAs(QStringLiteral("100\n"), 0);
    command("add 1:lux=200");
    readsAs(QStringLiteral("checksum error"), 1);
    command("remove 1");
    QTRY_VERIFY(bus.log().contains(QStringLiteral("control: station 1 unplugged")));
    readsAs(QStringLiteral("100\n"), 0);
    command("plug 1");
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

QTEST_GUILESS_MAIN(TestCommission)
#include "tst_commission.moc"
