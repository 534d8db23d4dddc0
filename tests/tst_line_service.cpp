/*
 * Tests a polled line run as a service, first its parts and then the whole program. The
 * configuration parser, the metrics page, its HTTP endpoint and the systemd notifier are driven
 * in-process. After that ServeRun writes a configuration file and starts the built program against
 * simulated sensors, and the tests watch it from outside: by its metrics page, its standard error,
 * its datagrams and its answer to signals. Three tests pass the readings on to a real Prometheus
 * or InfluxDB and are skipped where that is not installed. The sensors must be started before the
 * program, because their path goes into its file.
 */
#include "cli/line_config.h"
#include "cli/line_metrics.h"
#include "cli/metrics_server.h"
#include "cli/service_notifier.h"
#include "gateway.h"
#include "influx_server.h"
#include "program_run.h"
#include "scoped_env.h"
#include "sim_process.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>
#include <csignal>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using testsupport::ScopedEnv;

namespace {

// Station 5 stands before station 1 to show that the file's order is kept. The influx value holds
// an equals sign of its own, so a line may be split only at its first one.
const QString kExample = QStringLiteral(R"(# the greenhouse line
[line]
port = /dev/ttyUSB0          # or COMn, tcp://HOST:PORT
baud = 19200
period = 500                 # ms
timeout = 300                # ms

[stations]
5 = south-wall
1 = north-wall               # station = name

[outputs]
metrics = 127.0.0.1:9464
influx = http://127.0.0.1:8086/write?db=lux
mqtt = mqtt://127.0.0.1/greenhouse
mqtt-user = sensor
mqtt-queue = 500
csv = /var/lib/rx4418k/greenhouse.csv
rotate = daily
)");

// Without a lux the reading is a failure. The response time is a separate matter: a damaged answer
// has one, a missing answer does not.
cli::Reading reading(int station, std::optional<int> lux, const QString &outcome,
                     std::optional<std::chrono::microseconds> response) {
    cli::Reading r;
    r.station = station;
    r.lux = lux;
    r.outcome = outcome;
    r.response = response;
    return r;
}

// A datagram socket standing for systemd's notification socket.
class NotifySocket {
public:
    NotifySocket() {
        m_path = m_folder.filePath(QStringLiteral("notify")).toLocal8Bit();
        // Datagrams keep their borders, so one recv gives one notification. Non-blocking, so that
        // received() returns when nothing is waiting instead of hanging.
        m_fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK, 0);
        // Zeroed, so that the path copied into it is followed by a closing zero.
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, m_path.constData(), std::size_t(m_path.size()));
        if (::bind(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
            m_fd = -1;
    }
    ~NotifySocket() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool isValid() const { return m_fd >= 0; }
    QByteArray path() const { return m_path; }
    // The datagrams that came, oldest first, joined by "|".
    QByteArray received() {
        // Adds to what earlier calls took from the socket, so it can be called again and again in
        // a QTRY macro, and a test compares the whole history: "READY=1", then "WATCHDOG=1", gives
        // "READY=1|WATCHDOG=1".
        char buffer[256];
        ssize_t length = 0;
        while ((length = ::recv(m_fd, buffer, sizeof buffer, 0)) > 0)
            m_received += (m_received.isEmpty() ? "" : "|") + QByteArray(buffer, int(length));
        return m_received;
    }

private:
    // Removes the socket's file together with the folder, so the destructor only has to close the
    // descriptor.
    QTemporaryDir m_folder;
    QByteArray m_path;
    int m_fd = -1;
    QByteArray m_received;
};

} // namespace

// rx4418k serve's parts: the line's configuration file, its metrics and their endpoint, and
// what it tells systemd.
class TestLineService : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void exampleFileGivesEveryKey();
    void fileErrorsNameTheLineAndKey_data();
    void fileErrorsNameTheLineAndKey();
    void notAFileIsRefused();
    void metricsPageByTheExpositionFormat();
    void metricsEndpointAnswersOnlyGetMetrics();
    void notifierSendsWatchdogOnlyWhileTheLoopGoesRound();
    void serveRunsTheLineAndTellsSystemd();
    void prometheusScrapesEveryStation();
    void influxKeepsEveryReadingAcrossARestart();
    void influxRefusalIsLoggedOnceAndNotRetried();
};

void TestLineService::exampleFileGivesEveryKey() {
    const auto read = cli::parseLineConfig(QStringLiteral("greenhouse.conf"), kExample);
    // The parser returns either the configuration or an error text. get_if gives null instead of
    // throwing, so the message can be formed in both cases.
    QVERIFY2(std::holds_alternative<cli::LineConfig>(read),
             qPrintable(std::get_if<QString>(&read) ? *std::get_if<QString>(&read) : QString()));
    const cli::LineConfig &config = std::get<cli::LineConfig>(read);
    // The file names no command: the parser fills in the options of a watch, which is what a
    // service runs.
    QCOMPARE(config.options.command, cli::Command::Watch);
    QCOMPARE(config.options.port, QStringLiteral("/dev/ttyUSB0"));
    QCOMPARE(config.options.baud, QStringLiteral("19200"));
    QCOMPARE(config.options.watch.periodMs, 500);
    QCOMPARE(config.options.timeoutMs, std::optional<int>(300));
    // In the order of the file, not sorted by number.
    QCOMPARE(config.options.stations, (QList<int>{5, 1}));
    QCOMPARE(config.names.value(1), QStringLiteral("north-wall"));
    QCOMPARE(config.names.value(5), QStringLiteral("south-wall"));
    QCOMPARE(config.metricsAddress, QStringLiteral("127.0.0.1:9464"));
    QCOMPARE(config.influx->url, QStringLiteral("http://127.0.0.1:8086/write?db=lux"));
    QCOMPARE(config.options.watch.mqtt->host, QStringLiteral("127.0.0.1"));
    // The prefix comes from the path of the mqtt URL, without its slash.
    QCOMPARE(config.options.watch.mqtt->prefix, QStringLiteral("greenhouse"));
    QCOMPARE(config.options.watch.mqtt->user, QStringLiteral("sensor"));
    QCOMPARE(config.options.watch.mqtt->queueLimit, 500);
    QCOMPARE(config.options.watch.csv, QStringLiteral("/var/lib/rx4418k/greenhouse.csv"));
    QCOMPARE(config.options.watch.rotate, cli::Rotation::Daily);
    // The example sets no count, so this is the value a file without that key gives.
    QCOMPARE(config.options.watch.count, 0LL);
}

// Each row: the file's text after a [line] with its port, and the error, "f.conf:" before it.
void TestLineService::fileErrorsNameTheLineAndKey_data() {
    QTest::addColumn<QString>("text");
    // Follows "f.conf:" directly. An error tied to a line begins with its number, giving
    // "f.conf:3: speed: ..."; one that concerns a whole section begins with a blank, giving
    // "f.conf: [line] has no port".
    QTest::addColumn<QString>("error");
    QTest::newRow("an unknown key") << "[line]\nport = COM1\nspeed = 9600\n"
                                    << "3: speed: not a key of [line] (keys: baud, count, "
                                       "period, port, timeout)";
    QTest::newRow("a bad value") << "[line]\nport = COM1\nbaud = 96000000\n"
                                 << "3: baud: 96000000 is not a whole number from 1200 to 115200";
    QTest::newRow("a key twice") << "[line]\nport = COM1\nport = COM2\n"
                                 << "3: port: given twice";
    // That something is absent is known only at the end of the file, so there is no line to name.
    QTest::newRow("no port") << "[line]\nbaud = 9600\n"
                             << " [line] has no port";
    QTest::newRow("an unknown section") << "[line]\nport = COM1\n[output]\n"
                                        << "3: [output] is not a section: [line], [stations] or "
                                           "[outputs]";
    QTest::newRow("a key before any section") << "port = COM1\n"
                                              << "1: port: comes before any section";
    QTest::newRow("not key = value") << "[line]\nport COM1\n"
                                     << "2: port COM1: not KEY = VALUE";
    QTest::newRow("a station outside 1 to 247") << "[line]\nport = COM1\n[stations]\n248 = x\n"
                                                << "4: 248: a station is a whole number from 1 "
                                                   "to 247";
    // The line named is that of the second entry, 5, not of the first.
    QTest::newRow("a station named twice") << "[line]\nport = COM1\n[stations]\n1 = a\n1 = b\n"
                                           << "5: 1: station 1 is named twice";
    QTest::newRow("an empty name") << "[line]\nport = COM1\n[stations]\n1 =\n"
                                   << "4: 1: a name is 1 to 64 printable characters";
    QTest::newRow("metrics not HOST:PORT")
        << "[line]\nport = COM1\n[outputs]\nmetrics = localhost:9464\n"
        << "4: metrics: localhost:9464 is not HOST:PORT with a numeric address (127.0.0.1:9464, "
           "[::1]:9464)";
    QTest::newRow("influx without a database")
        << "[line]\nport = COM1\n[outputs]\ninflux = http://127.0.0.1:8086/write\n"
        << "4: influx: http://127.0.0.1:8086/write is not an InfluxDB write URL "
           "(http://HOST:8086/write?db=NAME, or "
           "http://HOST:8086/api/v2/write?org=ORG&bucket=BUCKET)";
    // Rotate alone is a valid key with a valid value; the error lies in the combination, so the
    // section is named and not a line.
    QTest::newRow("rotate without csv") << "[line]\nport = COM1\n[outputs]\nrotate = daily\n"
                                        << " [outputs]: rotate needs a csv file";
    QTest::newRow("rotate weekly")
        << "[line]\nport = COM1\n[outputs]\ncsv = a.csv\nrotate = weekly\n"
        << "5: rotate: weekly is neither hourly nor daily";
    QTest::newRow("csv to standard output") << "[line]\nport = COM1\n[outputs]\ncsv = -\n"
                                            << " [outputs]: csv must name a file: a service has "
                                               "no terminal to write to";
    QTest::newRow("mqtt-user without mqtt") << "[line]\nport = COM1\n[outputs]\nmqtt-user = a\n"
                                            << " [outputs]: mqtt-user, mqtt-password-file and "
                                               "mqtt-queue need mqtt";
}

void TestLineService::fileErrorsNameTheLineAndKey() {
    QFETCH(QString, text);
    QFETCH(QString, error);
    const auto read = cli::parseLineConfig(QStringLiteral("f.conf"), text);
    QVERIFY(std::holds_alternative<QString>(read));
    // Compared whole, so the wording, the line number and the listed keys are all fixed here; a
    // new key in [line] changes the first row.
    QCOMPARE(std::get<QString>(read), QStringLiteral("f.conf:") + error);
}

void TestLineService::notAFileIsRefused() {
    QTemporaryDir folder;
    // A folder exists under its path, so this is not the error for a missing file.
    const auto read = cli::readLineConfig(folder.path());
    QVERIFY(std::holds_alternative<QString>(read));
    QCOMPARE(std::get<QString>(read), folder.path() + QStringLiteral(": not a regular file"));
}

// The lux only while a station answers; failures by outcome; the histogram cumulative; names
// escaped as label values.
void TestLineService::metricsPageByTheExpositionFormat() {
    using std::chrono::microseconds;
    // Station 1 gets a name with a quote and a backslash to test the escaping. Station 7 has none,
    // and its series then carry no name label at all.
    cli::LineMetrics metrics({{1, QStringLiteral("north \"wall\"\\1")}});
    metrics.add(reading(1, 1234, QStringLiteral("ok"), microseconds(8000)));
    // Station 7 is polled three times and fails twice. Two of the polls have a response time, 30
    // ms and 40 ms: neither is within 0.02 s, both are within 0.05 s, and the sum is 0.07 s. The
    // poll without a reply counts as a poll and a failure but does not enter the histogram.
    metrics.add(reading(7, 700, QStringLiteral("ok"), microseconds(30000)));
    metrics.add(reading(7, std::nullopt, QStringLiteral("no reply"), std::nullopt));
    metrics.add(reading(7, std::nullopt, QStringLiteral("checksum error"), microseconds(40000)));
    metrics.portLost();
    // Queued, delivered and dropped, in this order, as the expected lines below show.
    metrics.setOutput(QStringLiteral("mqtt"), 3, 10, 1);
    const QString page = QString::fromUtf8(metrics.exposition(std::chrono::steady_clock::now()));
    // In a label value a quote becomes \" and a backslash becomes \\; the C++ literal doubles the
    // backslashes once more.
    const QString one = QStringLiteral("station=\"1\",name=\"north \\\"wall\\\"\\\\1\"");
    // Whole lines are compared, so a count of 1 is not taken for the beginning of 12. The outcomes
    // appear as label values with an underscore for the blank.
    for (const QString &line :
         {QStringLiteral("rx4418k_lux{%1} 1234").arg(one),
          QStringLiteral("rx4418k_polls_total{%1} 1").arg(one),
          QStringLiteral("rx4418k_polls_total{station=\"7\"} 3"),
          QStringLiteral("rx4418k_failures_total{station=\"7\",outcome=\"no_reply\"} 1"),
          QStringLiteral("rx4418k_failures_total{station=\"7\",outcome=\"checksum_error\"} 1"),
          QStringLiteral("rx4418k_response_seconds_bucket{station=\"7\",le=\"0.02\"} 0"),
          QStringLiteral("rx4418k_response_seconds_bucket{station=\"7\",le=\"0.05\"} 2"),
          QStringLiteral("rx4418k_response_seconds_bucket{station=\"7\",le=\"+Inf\"} 2"),
          QStringLiteral("rx4418k_response_seconds_sum{station=\"7\"} 0.07"),
          QStringLiteral("rx4418k_response_seconds_count{station=\"7\"} 2"),
          QStringLiteral("rx4418k_port_lost_total 1"),
          QStringLiteral("rx4418k_output_queued{output=\"mqtt\"} 3"),
          QStringLiteral("rx4418k_output_delivered_total{output=\"mqtt\"} 10"),
          QStringLiteral("rx4418k_output_dropped_total{output=\"mqtt\"} 1"),
          QStringLiteral("# TYPE rx4418k_response_seconds histogram")})
        QVERIFY2(page.split(u'\n').contains(line), qPrintable(line + u'\n' + page));
    // Station 7 did report 700, but its last poll failed, and an old value must not pass for a
    // current one.
    QVERIFY2(!page.contains(u"rx4418k_lux{station=\"7\"}"), qPrintable(page));
    // Depends on the clock, so only its presence is checked; the blank at the end shows that a
    // value follows.
    QVERIFY(page.contains(QStringLiteral("rx4418k_since_last_good_seconds{station=\"7\"} ")));
}

void TestLineService::metricsEndpointAnswersOnlyGetMetrics() {
    // The server asks this function for the page, so the test can fix the body without running a
    // line.
    cli::MetricsServer server([] { return QByteArray("rx4418k_port_lost_total 0\n"); });
    QString why;
    // Port 0 lets the system pick a free one; server.port() then tells which.
    QVERIFY2(server.listen(QStringLiteral("127.0.0.1:0"), &why), qPrintable(why));
    // Client and server share this thread. Connecting works without the server's code, since the
    // system completes the handshake for a listening socket, but the answer needs the event loop,
    // which closed.wait() runs.
    const auto ask = [&](const QByteArray &request) {
        QTcpSocket client;
        client.connectToHost(QHostAddress::LocalHost, server.port());
        if (!client.waitForConnected(5000))
            return QByteArray("not connected");
        client.write(request);
        QSignalSpy closed(&client, &QTcpSocket::disconnected);
        // The end of the answer is the server closing the connection. If it stays silent for 5 s,
        // the loop gives up and what has come so far is returned.
        while (client.state() == QAbstractSocket::ConnectedState && closed.wait(5000)) {
        }
        return client.readAll();
    };
    const QByteArray page = ask("GET /metrics HTTP/1.1\r\nHost: x\r\n\r\n");
    QVERIFY2(page.startsWith("HTTP/1.1 200 OK\r\n"), page.constData());
    QVERIFY(page.contains("Content-Type: text/plain; version=0.0.4; charset=utf-8\r\n"));
    // The blank line and then exactly the function's text: nothing is added to the body.
    QVERIFY(page.endsWith("\r\n\r\nrx4418k_port_lost_total 0\n"));
    // A known method on another path gives 404, another method on the known path 405.
    QVERIFY(ask("GET / HTTP/1.1\r\n\r\n").startsWith("HTTP/1.1 404 "));
    QVERIFY(ask("POST /metrics HTTP/1.1\r\n\r\n").startsWith("HTTP/1.1 405 "));
}

// READY once; WATCHDOG at each half of the watchdog time, only when the loop went round since.
void TestLineService::notifierSendsWatchdogOnlyWhileTheLoopGoesRound() {
    NotifySocket systemd;
    QVERIFY(systemd.isValid());
    ScopedEnv socket("NOTIFY_SOCKET", systemd.path());
    // In microseconds: 100 ms, so a check is due every 50 ms. Both variables are set before the
    // notifier is made, as they are for a service that systemd starts.
    ScopedEnv watchdog("WATCHDOG_USEC", "100000");
    cli::ServiceNotifier notifier;
    QCOMPARE(notifier.watchdogTime(), std::chrono::microseconds(100000));
    notifier.ready();
    QTRY_COMPARE(systemd.received(), QByteArray("READY=1"));
    // The signal reports each check with whether a WATCHDOG was sent, so the test can also observe
    // a check that sends nothing.
    QSignalSpy checks(&notifier, &cli::ServiceNotifier::watchdogChecked);
    notifier.alive();
    QVERIFY(checks.wait(1000));
    // takeFirst also empties the spy, so that the next wait and the next value belong to a later
    // check.
    QCOMPARE(checks.takeFirst().at(0).toBool(), true);
    QTRY_COMPARE(systemd.received(), QByteArray("READY=1|WATCHDOG=1"));
    // One alive() is good for one check only: it is not called again, so this check reports false
    // and the datagrams stay as they were.
    QVERIFY(checks.wait(1000)); // the loop did not go round meanwhile
    QCOMPARE(checks.takeFirst().at(0).toBool(), false);
    QCOMPARE(systemd.received(), QByteArray("READY=1|WATCHDOG=1"));
    notifier.stopping();
    QTRY_COMPARE(systemd.received(), QByteArray("READY=1|WATCHDOG=1|STOPPING=1"));
}

namespace {

// A GET on the loopback, its whole answer; empty when nothing answered.
QByteArray httpGet(quint16 port, const QByteArray &target) {
    // Blocks until the server closes the connection, which the request's "Connection: close" asks
    // for. The result includes the status line and the headers.
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, port);
    if (!client.waitForConnected(2000))
        return {};
    client.write("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    QSignalSpy closed(&client, &QTcpSocket::disconnected);
    while (client.state() == QAbstractSocket::ConnectedState && closed.wait(5000)) {
    }
    return client.readAll();
}

// rx4418k serve on a file of its own, the virtual sensors of its line on a timed line.
class ServeRun {
public:
    // Returns without waiting for the program to be ready, so a test must first wait for a metric
    // or a datagram.
    ServeRun(const QString &linePath, const QByteArray &notifySocket,
             const QString &moreOutputs = {})
        : m_metricsPort(testsupport::freeLoopbackPort()) {
        m_file = m_folder.filePath(QStringLiteral("greenhouse.conf"));
        // [outputs] comes last so that moreOutputs can continue it: whole lines with keys of that
        // section. They are added after the arg() calls, so a percent sign in them is left alone.
        write(QStringLiteral("[line]\nport = %1\nperiod = 100\n[stations]\n1 = north-wall\n"
                             "5 = south-wall\n[outputs]\nmetrics = 127.0.0.1:%2\n")
                  .arg(linePath)
                  .arg(m_metricsPort) +
              moreOutputs);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Points the program at the test's own folder instead of the configuration of the user who
        // runs the tests.
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_folder.path());
        // Set even when a test passes no socket, so that one inherited from the surrounding
        // environment is replaced.
        environment.insert(QStringLiteral("NOTIFY_SOCKET"), QString::fromLocal8Bit(notifySocket));
        // 200 ms, so a WATCHDOG is due every 100 ms, which is also the line's polling period.
        environment.insert(QStringLiteral("WATCHDOG_USEC"), QStringLiteral("200000"));
        m_process.setProcessEnvironment(environment);
        m_process.start(QStringLiteral(RX4418K_CLI_PATH), {"serve", m_file});
    }
    ~ServeRun() {
        // A failed check leaves the test at once, with the program still running; this ends it
        // then.
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    // Replaces the whole file. It is closed on return, so the new text is in place before a signal
    // tells the program to read it.
    void write(const QString &text) {
        QFile file(m_file);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(text.toUtf8());
    }
    quint16 metricsPort() const { return m_metricsPort; }
    QProcess &process() { return m_process; }
    // What it wrote on standard error so far.
    QString log() {
        // QProcess hands out each piece only once, so the pieces are kept and every call returns
        // the log from the start.
        m_log += QString::fromUtf8(m_process.readAllStandardError());
        return m_log;
    }
    QString metrics() const { return QString::fromUtf8(httpGet(m_metricsPort, "/metrics")); }
    // A sample of the metrics page, -1 while it is not there.
    long long sample(const QString &series) const {
        // Fetches a new page on each call, so two samples come from different moments. The series
        // must be given with its complete labels: "name{...} 42" is matched up to the blank, and
        // 42 is returned.
        for (const QString &line : metrics().split(u'\n'))
            if (line.startsWith(series + u' '))
                return line.section(u' ', 1).toLongLong();
        // Below any count, so a condition such as "> 0" goes on waiting while the page or the
        // series is missing.
        return -1;
    }

private:
    QTemporaryDir m_folder;
    QString m_file;
    quint16 m_metricsPort;
    QProcess m_process;
    QString m_log;
};

} // namespace

// READY once the line runs, WATCHDOG while it polls, the metrics of both stations (the lux of a
// station only while it answers); a bad file at SIGHUP keeps the line as it was; SIGTERM ends
// it cleanly.
void TestLineService::serveRunsTheLineAndTellsSystemd() {
    // Station 5 has a lux but drops its replies, so it shows up in the failures and must not show
    // up in the lux.
    testsupport::SimProcess sensors(
        {"--line", "--sensor", "1:lux=1234", "--sensor", "5:lux=555,drop=100"});
    QVERIFY(!sensors.path().isEmpty());
    NotifySocket systemd;
    QVERIFY(systemd.isValid());
    ServeRun serve(sensors.path(), systemd.path());
    // Only the beginning is compared, because more WATCHDOGs may have come by the time it is read.
    QTRY_VERIFY_WITH_TIMEOUT(systemd.received().startsWith("READY=1|WATCHDOG=1"), 5000);
    // Waits for station 5 to have been polled and to have failed; before that, the absence of its
    // lux would prove nothing.
    QTRY_VERIFY_WITH_TIMEOUT(
        serve.metrics().contains("rx4418k_failures_total{station=\"5\",name=\"south-wall\","
                                 "outcome=\"no_reply\"}"),
        5000);
    const QString page = serve.metrics();
    QVERIFY2(
        page.contains(QStringLiteral("\nrx4418k_lux{station=\"1\",name=\"north-wall\"} 1234\n")),
        qPrintable(page));
    QVERIFY2(!page.contains(QStringLiteral("rx4418k_lux{station=\"5\"")), qPrintable(page));
    serve.write(QStringLiteral("[line]\nbaud = fast\n"));
    ::kill(pid_t(serve.process().processId()), SIGHUP);
    QTRY_VERIFY2(
        serve.log().contains(QStringLiteral("greenhouse.conf:2: baud: fast is not a whole number")),
        qPrintable(serve.log()));
    QVERIFY(serve.log().contains(QStringLiteral("the line goes on as it was")));
    // The name comes from the first file, so the old configuration is still in force.
    QVERIFY(serve.metrics().contains(QStringLiteral("name=\"north-wall\"} 1234")));
    ::kill(pid_t(serve.process().processId()), SIGTERM);
    QVERIFY(serve.process().waitForFinished(3500));
    QCOMPARE(serve.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(serve.process().exitCode(), 0);
    // STOPPING must be the last word: no WATCHDOG may follow it.
    QVERIFY2(systemd.received().endsWith("STOPPING=1"), systemd.received().constData());
}

// A real Prometheus scrapes serve's endpoint; its HTTP API then has the series of each station.
void TestLineService::prometheusScrapesEveryStation() {
    const QString prometheus = QStandardPaths::findExecutable(QStringLiteral("prometheus"));
    if (prometheus.isEmpty())
        QSKIP("prometheus is not installed (scripts/test installs it)");
    testsupport::SimProcess sensors(
        {"--line", "--sensor", "1:lux=1234", "--sensor", "5:lux=555,drop=100"});
    QVERIFY(!sensors.path().isEmpty());
    ServeRun serve(sensors.path(), {});
    // The page has to carry a lux before Prometheus starts, so that its first scrape already finds
    // one.
    QTRY_VERIFY_WITH_TIMEOUT(serve.metrics().contains("rx4418k_lux{"), 5000);
    QTemporaryDir folder;
    const quint16 apiPort = testsupport::freeLoopbackPort();
    QFile config(folder.filePath(QStringLiteral("prometheus.yml")));
    QVERIFY(config.open(QIODevice::WriteOnly));
    config.write(QStringLiteral("global:\n  scrape_interval: 1s\nscrape_configs:\n"
                                "  - job_name: rx4418k\n    static_configs:\n"
                                "      - targets: ['127.0.0.1:%1']\n")
                     .arg(serve.metricsPort())
                     .toUtf8());
    // Closing writes out the buffered text; Prometheus reads the file from its own process.
    config.close();
    QProcess server;
    // Both channels in one, so that the last check can show the server's whole output.
    server.setProcessChannelMode(QProcess::MergedChannels);
    server.start(prometheus, {"--config.file=" + config.fileName(),
                              "--storage.tsdb.path=" + folder.filePath(QStringLiteral("data")),
                              QStringLiteral("--web.listen-address=127.0.0.1:%1").arg(apiPort)});
    QVERIFY(server.waitForStarted());
    // Asks for the current value of a series and sorts the results by station. An API that does
    // not answer yet gives an empty map, so the caller can simply try again.
    const auto series = [&](const QByteArray &query) {
        const QByteArray answer = httpGet(apiPort, "/api/v1/query?query=" + query);
        const QJsonObject body =
            QJsonDocument::fromJson(answer.mid(answer.indexOf("\r\n\r\n") + 4)).object();
        QMap<QString, QString> values; // by station
        // Prometheus gives a value as a pair, the time and the number as text, so the second entry
        // is taken as a string.
        for (const QJsonValue &result : body[u"data"][u"result"].toArray())
            values.insert(result[u"metric"][u"station"].toString(),
                          result[u"value"].toArray().at(1).toString());
        return values;
    };
    // Allows for the server's start and for a scrape, which comes once a second.
    QTRY_VERIFY_WITH_TIMEOUT(series("rx4418k_lux").value(QStringLiteral("1")) == u"1234", 15000);
    QVERIFY(!series("rx4418k_lux").contains(QStringLiteral("5")));
    // Checked along with the missing lux: station 5 is absent there because it fails, not because
    // it was not scraped.
    QVERIFY(series("rx4418k_failures_total").value(QStringLiteral("5")).toInt() > 0);
    QVERIFY(series("rx4418k_polls_total").value(QStringLiteral("1")).toInt() > 0);
    server.terminate();
    QVERIFY2(server.waitForFinished(10000), server.readAll().constData());
}

// A real InfluxDB 1.x stores every reading serve wrote, counted back with a query, although it
// was stopped and started again in the middle: what it missed waited in serve's queue.
void TestLineService::influxKeepsEveryReadingAcrossARestart() {
    using testsupport::InfluxServer;
    if (InfluxServer::program().isEmpty())
        QSKIP("influxd is not installed (apt-get install influxdb; scripts/test installs it)");
    InfluxServer influx;
    QVERIFY2(influx.start(), qPrintable(influx.log()));
    const QByteArray none;
    // The database must exist before serve writes to it. Otherwise the first batches would be
    // refused and counted as dropped, and the check for none dropped below would fail.
    QCOMPARE(influx
                 .request(QStringLiteral("/query"),
                          QUrlQuery{{QStringLiteral("q"), QStringLiteral("CREATE DATABASE lux")}},
                          &none)
                 .first,
             200);
    // Some polls of station 5 fail on purpose: a failed poll is a reading too and must reach the
    // database like the others.
    testsupport::SimProcess sensors(
        {"--line", "--sensor", "1:lux=1234", "--sensor", "5:lux=555,drop=20"});
    QVERIFY(!sensors.path().isEmpty());
    ServeRun serve(
        sensors.path(), {},
        QStringLiteral("influx = http://127.0.0.1:%1/write?db=lux\n").arg(influx.httpPort()));
    const QString delivered = QStringLiteral("rx4418k_output_delivered_total{output=\"influx\"}");
    const QString queued = QStringLiteral("rx4418k_output_queued{output=\"influx\"}");
    // The outage must fall in the middle of the run, so a first delivery is awaited before the
    // server is stopped.
    QTRY_VERIFY_WITH_TIMEOUT(serve.sample(delivered) > 0, 10000);
    influx.stop();
    QTRY_VERIFY_WITH_TIMEOUT(serve.sample(queued) > 10, 10000); // readings wait meanwhile
    // Taken while the server is down, so the count stands still and what is added later was
    // delivered after the restart.
    const long long before = serve.sample(delivered);
    QVERIFY2(influx.start(), qPrintable(influx.log()));
    // More than ten further deliveries show that the queue is being emptied again after the
    // outage.
    QTRY_VERIFY_WITH_TIMEOUT(serve.sample(delivered) > before + 10, 30000);
    ::kill(pid_t(serve.process().processId()), SIGTERM);
    QVERIFY(serve.process().waitForFinished(5000));
    // Read after the program has ended, so that it contains the closing totals.
    const QString log = serve.log();
    // Without the multiline option ^ matches only the start of the text, hence the alternative
    // with a line break.
    static const QRegularExpression polls(QStringLiteral("(?:^|\n)polls (\\d+),"));
    static const QRegularExpression ended(
        QStringLiteral("influx: delivered (\\d+), dropped (\\d+), (\\d+) undelivered"));
    const auto counted = polls.match(log), end = ended.match(log);
    QVERIFY2(counted.hasMatch() && end.hasMatch(), qPrintable(log));
    // Nothing dropped and nothing left over, so the delivered count must equal the number of
    // polls.
    QCOMPARE(end.captured(2).toLongLong(), 0LL);
    QCOMPARE(end.captured(3).toLongLong(), 0LL);
    QCOMPARE(end.captured(1).toLongLong(), counted.captured(1).toLongLong());
    // InfluxDB overwrites a point that has the same tags and time as another. The count in the
    // database therefore also shows that no two readings fell together, which the program's own
    // totals could not show.
    const auto [status, body] = influx.request(
        QStringLiteral("/query"),
        QUrlQuery{{QStringLiteral("db"), QStringLiteral("lux")},
                  {QStringLiteral("q"), QStringLiteral("SELECT count(ok) FROM rx4418k")}});
    QCOMPARE(status, 200);
    // The first row of the first series of the first result: a pair of the time and the count.
    const QJsonArray values =
        QJsonDocument::fromJson(body).object()[u"results"][0][u"series"][0][u"values"][0].toArray();
    QCOMPARE(qint64(values.at(1).toDouble()), counted.captured(1).toLongLong());
}

// A database that is not there: InfluxDB refuses each batch (404 and its message). The refusal
// is logged once, the lines are counted as dropped, and the line goes on polling.
void TestLineService::influxRefusalIsLoggedOnceAndNotRetried() {
    using testsupport::InfluxServer;
    if (InfluxServer::program().isEmpty())
        QSKIP("influxd is not installed (apt-get install influxdb; scripts/test installs it)");
    InfluxServer influx;
    QVERIFY2(influx.start(), qPrintable(influx.log()));
    testsupport::SimProcess sensors({"--line", "--sensor", "1:lux=1234", "--sensor", "5:lux=555"});
    QVERIFY(!sensors.path().isEmpty());
    // The server runs but no database of this name was created, so it answers each write with an
    // error instead of being out of reach.
    ServeRun serve(
        sensors.path(), {},
        QStringLiteral("influx = http://127.0.0.1:%1/write?db=missing\n").arg(influx.httpPort()));
    const QString dropped = QStringLiteral("rx4418k_output_dropped_total{output=\"influx\"}");
    // Waits for well over one round of the two stations, so that a refusal logged for each batch
    // would appear more than once by now.
    QTRY_VERIFY_WITH_TIMEOUT(serve.sample(dropped) > 20, 10000); // several batches refused
    // 0 and not -1: the series is on the page, and nothing was counted as delivered.
    QCOMPARE(serve.sample(QStringLiteral("rx4418k_output_delivered_total{output=\"influx\"}")),
             0LL);
    const QString log = serve.log();
    // The word may appear once in the whole log, however many batches were refused.
    QCOMPARE(log.count(QStringLiteral("refused")), 1);
    QVERIFY2(log.contains(QStringLiteral("(HTTP 404): database not found: \"missing\"")),
             qPrintable(log));
    QVERIFY(serve.metrics().contains(QStringLiteral("name=\"north-wall\"} 1234")));
}

// Makes an application without a graphical part: the tests need its event loop for sockets, timers
// and processes, but no display.
QTEST_GUILESS_MAIN(TestLineService)
#include "tst_line_service.moc"
