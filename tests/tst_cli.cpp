#include "codec/frame.h"
#include "sim_process.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

using testsupport::SimProcess;

// rx4418k, run as a script runs it, against the virtual sensor on a pseudo-terminal.
class TestCli : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void commands_data();
    void commands();
    void setIsReadBack();
    void addressChangeThenReadAtTheNewAddress();
    void jsonParses();
    void portThatDoesNotOpen();
    void watchPrintsOneLinePerPoll();
    void watchWritesCsv();
    void watchCountsExactlyTheSensorsFailures();
    void watchEndsCleanlyOnSigint();
    void scanFindsTheSensorWhereverItIs();

private:
    struct Run {
        int status;
        QString out, err;
    };
    Run run(QStringList arguments, int timeoutMs = 10000);
    SimProcess *sensor = nullptr;
};

void TestCli::init() {
    sensor = new SimProcess({"--lux", "1234"});
    QVERIFY(sensor->path().startsWith(u"/dev/"));
}

void TestCli::cleanup() {
    delete sensor;
}

TestCli::Run TestCli::run(QStringList arguments, int timeoutMs) {
    if (!arguments.contains(u"--port"))
        arguments = QStringList{"--port", sensor->path()} + arguments;
    QProcess cli;
    cli.start(QStringLiteral(RX4418K_CLI_PATH), arguments);
    if (!cli.waitForFinished(timeoutMs))
        return {-1, {}, QStringLiteral("did not finish")};
    return {cli.exitCode(), QString::fromLocal8Bit(cli.readAllStandardOutput()),
            QString::fromLocal8Bit(cli.readAllStandardError())};
}

// out: standard output exactly; err: a part of standard error.
void TestCli::commands_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");
    using L = QStringList;
    QTest::newRow("read") << L{"read"} << 0 << "1234\n"
                          << "";
    QTest::newRow("read --all")
        << L{"read", "--all"} << 0
        << "lux 1234\nscale 1.0000\noffset 500\nda4 700\nda20 3500\nrange 65535\n"
        << "";
    QTest::newRow("get scale") << L{"get", "scale"} << 0 << "1.0000\n"
                               << "";
    QTest::newRow("get range") << L{"get", "range"} << 0 << "65535\n"
                               << "";
    QTest::newRow("address") << L{"address"} << 0 << "1\n"
                             << "";
    QTest::newRow("no sensor at station 9") << L{"--station", "9", "read"} << 1 << ""
                                            << "1秒内无回复";
    QTest::newRow("set scale 9 is refused as the window refuses it")
        << L{"set", "scale", "9"} << 2 << ""
        << "你输入的值有误!";
    QTest::newRow("unknown command") << L{"frob"} << 2 << ""
                                     << "unknown command 'frob'";
    QTest::newRow("unknown parameter") << L{"get", "gain"} << 2 << ""
                                       << "unknown parameter 'gain'";
    QTest::newRow("bad option") << L{"--bogus", "read"} << 2 << ""
                                << "Unknown option 'bogus'";
    QTest::newRow("no command") << L{} << 2 << ""
                                << "no command given";
}

void TestCli::commands() {
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, out);
    QFETCH(QString, err);
    const Run result = run(arguments);
    QCOMPARE(result.status, status);
    QCOMPARE(result.out, out);
    QVERIFY2(result.err.contains(err), qPrintable(result.err));
    if (status != 0)
        QCOMPARE(result.err.count(u'\n'), 1);
}

void TestCli::setIsReadBack() {
    const Run written = run({"set", "offset", "600"});
    QCOMPARE(written.status, 0);
    QCOMPARE(written.out, QStringLiteral("600\n"));
    QCOMPARE(run({"get", "offset"}).out, QStringLiteral("600\n"));
    QCOMPARE(run({"read"}).out, QStringLiteral("1334\n")); // the offset moves the reading
    QCOMPARE(run({"set", "scale", "2"}).out, QStringLiteral("2.0000\n"));
}

void TestCli::addressChangeThenReadAtTheNewAddress() {
    const Run changed = run({"address", "--set", "5"});
    QCOMPARE(changed.status, 0);
    QCOMPARE(changed.out, QStringLiteral("5\n"));
    QCOMPARE(run({"--station", "5", "read"}).out, QStringLiteral("1234\n"));
    QCOMPARE(run({"read"}).status, 1); // nobody at 1 any more
    QCOMPARE(run({"address"}).out, QStringLiteral("5\n"));
}

void TestCli::jsonParses() {
    const Run result = run({"--json", "read", "--all"});
    QCOMPARE(result.status, 0);
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(result.out.toUtf8(), &error);
    QCOMPARE(error.error, QJsonParseError::NoError);
    const QJsonObject object = document.object();
    QCOMPARE(object.value(QStringLiteral("lux")).toInt(), 1234);
    QCOMPARE(object.value(QStringLiteral("offset")).toInt(), 500);
    QCOMPARE(object.value(QStringLiteral("scale")).toDouble(), 1.0);
}

void TestCli::portThatDoesNotOpen() {
    const Run result = run({"--port", "/dev/rx4418k-no-such-device", "read"});
    QCOMPARE(result.status, 3);
    QVERIFY2(result.err.contains(QStringLiteral("/dev/rx4418k-no-such-device：设备不存在")),
             qPrintable(result.err));
}

void TestCli::watchPrintsOneLinePerPoll() {
    const Run result = run({"watch", "--period", "50", "--count", "5"});
    QCOMPARE(result.status, 0);
    const QStringList lines = result.out.split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 5);
    static const QRegularExpression line(
        QStringLiteral(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}(Z|[+-]\d\d:\d\d) 1234 ok$)"));
    for (const QString &l : lines)
        QVERIFY2(line.match(l).hasMatch(), qPrintable(l));
    QVERIFY2(result.err.startsWith(
                 QStringLiteral("polls 5, good 5, failed 0, lux min 1234 mean 1234.0 max 1234")),
             qPrintable(result.err));
}

void TestCli::watchWritesCsv() {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("lux.csv"));
    const Run result = run({"watch", "--period", "50", "--count", "3", "--csv", file});
    QCOMPARE(result.status, 0);
    QFile csv(file);
    QVERIFY(csv.open(QIODevice::ReadOnly));
    const QStringList rows = QString::fromUtf8(csv.readAll()).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(rows.size(), 4);
    QCOMPARE(rows[0], QStringLiteral("time,lux,outcome"));
    for (int i = 1; i < 4; ++i) {
        const QStringList columns = rows[i].split(u',');
        QCOMPARE(columns.size(), 3);
        QVERIFY(QDateTime::fromString(columns[0], Qt::ISODateWithMs).isValid());
        QCOMPARE(columns[1], QStringLiteral("1234"));
        QCOMPARE(columns[2], QStringLiteral("ok"));
    }
    const Run json = run({"--json", "watch", "--period", "50", "--count", "2"});
    for (const QString &l : json.out.split(u'\n', Qt::SkipEmptyParts))
        QCOMPARE(QJsonDocument::fromJson(l.toUtf8())
                     .object()
                     .value(QStringLiteral("outcome"))
                     .toString(),
                 QStringLiteral("ok"));
}

// Every answer the sensor sent with a checksum that holds is a good poll; every other poll is
// a failure, dropped or corrupted.
void TestCli::watchCountsExactlyTheSensorsFailures() {
    SimProcess faulty({"--lux", "1234", "--drop", "20", "--corrupt", "30", "--seed", "4", "--log"});
    const Run result = run({"--port", faulty.path(), "watch", "--period", "50", "--count", "12"});
    qsizetype sound = 0;
    for (const QString &logLine : faulty.log().split(u'\n')) {
        if (!logLine.contains(QStringLiteral(" out ")))
            continue;
        const QByteArray reply =
            QByteArray::fromHex(logLine.section(QStringLiteral(" out "), 1).toLatin1());
        sound += codec::checksumMatches(reply) ? 1 : 0;
    }
    const QStringList lines = result.out.split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 12);
    QCOMPARE(lines.filter(QStringLiteral(" ok")).size(), sound);
    QVERIFY2(result.err.startsWith(
                 QStringLiteral("polls 12, good %1, failed %2").arg(sound).arg(12 - sound)),
             qPrintable(result.err));
    QVERIFY(sound > 0 && sound < 12);
    QCOMPARE(result.status, 1);
}

void TestCli::watchEndsCleanlyOnSigint() {
    QProcess cli;
    cli.start(QStringLiteral(RX4418K_CLI_PATH),
              {"--port", sensor->path(), "watch", "--period", "50"});
    QVERIFY(cli.waitForStarted());
    QTRY_VERIFY(cli.bytesAvailable() > 0 || cli.state() != QProcess::Running);
    ::kill(pid_t(cli.processId()), SIGINT);
    QVERIFY(cli.waitForFinished(5000));
    QCOMPARE(cli.exitStatus(), QProcess::NormalExit);
    QCOMPARE(cli.exitCode(), 0);
    QVERIFY(
        QString::fromLocal8Bit(cli.readAllStandardError()).startsWith(QStringLiteral("polls ")));
}

// A sensor at a station and rate chosen at random, on a timed line that hears only its own
// rate: the scan tries the other rate too, and finds it once, where it is.
void TestCli::scanFindsTheSensorWhereverItIs() {
    const QList<int> rates{4800, 9600, 19200};
    auto *random = QRandomGenerator::global();
    const int rate = rates[random->bounded(3)];
    const int other = rates[(rates.indexOf(rate) + 1 + random->bounded(2)) % 3];
    const int station = 1 + random->bounded(247);
    qInfo("sensor at station %d, %d baud; also tried: %d baud", station, rate, other);
    SimProcess hidden({"--line", "--baud", QString::number(rate), "--address",
                       QString::number(station), "--lux", "1234"});
    QElapsedTimer clock;
    clock.start();
    const Run result = run({"--port", hidden.path(), "--baud", "9600", "scan", "--bauds",
                            QStringLiteral("%1,%2").arg(other).arg(rate), "--stations", "1-247"},
                           60000);
    QCOMPARE(result.status, 0);
    QCOMPARE(result.out, QStringLiteral("baud %1 station %2 lux 1234\n").arg(rate).arg(station));
    QCOMPARE(result.err, QString()); // no progress bar when standard error is not a terminal
    qInfo("scan of 2 x 247 stations took %.1f s", clock.elapsed() / 1000.0);
}

QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
