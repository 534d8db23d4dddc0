#include "codec/frame.h"
#include "comma_locale.h"
#include "missing_device.h"
#include "program_run.h"
#include "pty_pair.h"
#include "pty_responder.h"
#include "sim_process.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using testsupport::PtyPair;
using testsupport::PtyResponder;
using testsupport::SimProcess;

namespace {

// A pipe whose reading end is closed before the program starts, given to it as its standard
// output: its first write fails as it does under `| head -1` once head has gone.
class ClosedPipe {
public:
    explicit ClosedPipe(QProcess &process) {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0)
            return;
        ::close(ends[0]);
        m_writeEnd = ends[1];
        process.setChildProcessModifier([fd = m_writeEnd] { ::dup2(fd, STDOUT_FILENO); });
    }
    ~ClosedPipe() {
        if (m_writeEnd >= 0)
            ::close(m_writeEnd);
    }
    ClosedPipe(const ClosedPipe &) = delete;
    ClosedPipe &operator=(const ClosedPipe &) = delete;

private:
    int m_writeEnd = -1;
};

QByteArray frame(const char *hex) {
    return codec::withChecksum(QByteArray::fromHex(hex));
}

// A sensor whose answers have the right frame, length and checksum and still do not answer
// the request: a read names 0 bytes, a write's echo carries 956, an address change names 12.
QByteArray lyingAnswer(const QByteArray &request) {
    const QByteArray station = request.left(1);
    if (request[1] == 0x03)
        return codec::withChecksum(station + QByteArray::fromHex("0300002A"));
    if (request[1] == 0x06 && request.mid(2, 2) == QByteArray::fromHex("0B00"))
        return codec::withChecksum(request.mid(5, 1) + QByteArray::fromHex("06010C"));
    if (request[1] == 0x06)
        return codec::withChecksum(request.left(4) + QByteArray::fromHex("03BC"));
    return {};
}

// A prompt sensor at station 1 with 1234 lux that answers writes with their echo.
QByteArray soundAnswer(const QByteArray &request) {
    if (request[1] == 0x25)
        return frame("FA250101");
    if (request[0] != 0x01)
        return {};
    if (request[1] == 0x03)
        return frame("01030204D2");
    return request;
}

} // namespace

// rx4418k, run as a script runs it, against the virtual sensor on a pseudo-terminal.
class TestCli : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void setReadBackKeepsTheSilence();
    void initTestCase();
    void init();
    void cleanup();
    void commands_data();
    void commands();
    void setIsReadBack();
    void broadcastWriteReachesTheSensor();
    void setSaysTheValueWasWrittenWhenTheReadBackFails();
    void watchPollsEverySecondWithoutAPeriod();
    void watchSaysThePortWasLost_data();
    void watchSaysThePortWasLost();
    void watchStopsAtTheFirstRowTheDiskRefuses();
    void scanStopsWhenThePortGoesAway();
    void addressChangeThenReadAtTheNewAddress();
    void jsonParses();
    void portThatDoesNotOpen();
    void watchPrintsOneLinePerPoll();
    void watchWritesCsv();
    void watchCountsExactlyTheSensorsFailures();
    void watchEndsCleanlyOnSigint();
    void scanFindsTheSensorWhereverItIs();
    void scanOnASharedLine_data();
    void scanOnASharedLine();
    void timeoutWaitsForASlowSensor_data();
    void timeoutWaitsForASlowSensor();
    void stretchedPeriodsAreCountedInWords_data();
    void stretchedPeriodsAreCountedInWords();

private:
    using Run = testsupport::ProgramRun;
    Run run(QStringList arguments, int timeoutMs = 10000);
    Run runCase(QStringList arguments, const QString &saved);
    QString commSetPath() const { return m_folder.filePath(QStringLiteral("comm.set")); }

    // rx4418k in a folder of its own, so that the settings file beside it is this test's.
    QTemporaryDir m_folder;
    QString m_program;
    SimProcess *sensor = nullptr;
    std::unique_ptr<PtyPair> m_liarLine;
    std::unique_ptr<PtyResponder> m_liar;
};

void TestCli::initTestCase() {
    m_program = m_folder.filePath(QStringLiteral("rx4418k"));
    QVERIFY(QFile::copy(QStringLiteral(RX4418K_CLI_PATH), m_program));
}

void TestCli::init() {
    sensor = new SimProcess({"--lux", "1234"});
    QVERIFY(sensor->path().startsWith(u"/dev/"));
    m_liarLine = std::make_unique<PtyPair>();
    m_liar = std::make_unique<PtyResponder>(*m_liarLine, lyingAnswer);
    QFile::remove(commSetPath());
}

void TestCli::cleanup() {
    m_liar.reset();
    m_liarLine.reset();
    delete sensor;
}

// Waits in the event loop, so that a device played in this process goes on answering.
TestCli::Run TestCli::run(QStringList arguments, int timeoutMs) {
    if (!arguments.contains(u"--port"))
        arguments = QStringList{"--port", sensor->path()} + arguments;
    QProcess cli;
    cli.start(m_program, arguments);
    return testsupport::finishProgram(cli, timeoutMs);
}

// Arguments as a shell would take them: NAME=VALUE in front sets a variable, >PATH sends
// standard output there, |closed sends it into a pipe whose reader has gone (`… | head -1`). %pty%
// is the virtual sensor, %liar% a sensor whose answers do not answer the request, %fifo% a named
// pipe nobody reads, %locales% the comma locale's LOCPATH. saved: the settings file beside the
// program, none when empty.
TestCli::Run TestCli::runCase(QStringList arguments, const QString &saved) {
    static const testsupport::CommaLocale comma;
    QTemporaryDir scratch;
    const QString fifo = scratch.filePath(QStringLiteral("fifo"));
    ::mkfifo(QFile::encodeName(fifo).constData(), 0600);
    for (QString &argument : arguments)
        argument.replace(QStringLiteral("%pty%"), sensor->path())
            .replace(QStringLiteral("%liar%"), m_liarLine->slavePath())
            .replace(QStringLiteral("%fifo%"), fifo)
            .replace(QStringLiteral("%locales%"), QString::fromLocal8Bit(comma.localePath()));
    if (!saved.isEmpty()) {
        QFile file(commSetPath());
        if (!file.open(QIODevice::WriteOnly) || file.write(saved.toLatin1()) != saved.size())
            return {-1, {}, QStringLiteral("comm.set not written")};
    }
    QProcess cli;
    std::unique_ptr<ClosedPipe> closedPipe;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    static const QRegularExpression variable(QStringLiteral("^[A-Z_][A-Z0-9_]*="));
    while (!arguments.isEmpty() &&
           (variable.match(arguments.first()).hasMatch() || arguments.first().startsWith(u'>') ||
            arguments.first() == u"|closed")) {
        const QString prefix = arguments.takeFirst();
        if (prefix == u"|closed")
            closedPipe = std::make_unique<ClosedPipe>(cli);
        else if (prefix.startsWith(u'>'))
            cli.setStandardOutputFile(prefix.mid(1));
        else
            environment.insert(prefix.section(u'=', 0, 0), prefix.section(u'=', 1));
    }
    if (environment.value(QStringLiteral("LC_ALL")) == QLatin1String(comma.name()) &&
        !comma.ready())
        return {-2, {}, comma.why()};
    cli.setProcessEnvironment(environment);
    cli.start(m_program, arguments);
    return testsupport::finishProgram(cli, 10000);
}

// out: standard output exactly; err: a part of standard error; saved: the settings file.
void TestCli::commands_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("saved");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");
    using L = QStringList;
    const auto onSensor = [](const L &arguments) { return L{"--port", "%pty%"} + arguments; };
    const auto onLiar = [](const L &arguments) { return L{"--port", "%liar%"} + arguments; };
    const QString none;
    const QString badStation = QStringLiteral("bad --station");
    QTest::newRow("read") << onSensor({"read"}) << none << 0 << "1234\n"
                          << "";
    QTest::newRow("read --all")
        << onSensor({"read", "--all"}) << none << 0
        << "lux 1234\nscale 1.0000\noffset 500\nda4 700\nda20 3500\nrange 65535\n"
        << "";
    QTest::newRow("get scale") << onSensor({"get", "scale"}) << none << 0 << "1.0000\n"
                               << "";
    QTest::newRow("get range") << onSensor({"get", "range"}) << none << 0 << "65535\n"
                               << "";
    QTest::newRow("address") << onSensor({"address"}) << none << 0 << "1\n"
                             << "";
    QTest::newRow("no sensor at station 9")
        << onSensor({"--station", "9", "read"}) << none << 1 << ""
        << "no reply within 1 s";
    QTest::newRow("set --force scale 9 is refused as the window refuses it")
        << onSensor({"set", "--force", "scale", "9"}) << none << 2 << ""
        << "The value you entered is not valid!";
    QTest::newRow("unknown command") << onSensor({"frob"}) << none << 2 << ""
                                     << "unknown command 'frob'";
    QTest::newRow("unknown parameter") << onSensor({"get", "gain"}) << none << 2 << ""
                                       << "unknown parameter 'gain'";
    QTest::newRow("bad option") << onSensor({"--bogus", "read"}) << none << 2 << ""
                                << "Unknown option 'bogus'";
    QTest::newRow("no command") << onSensor({}) << none << 2 << ""
                                << "no command given";

    // Numbers in a decimal-comma locale.
    QTest::newRow("set scale 0.5 under de_DE")
        << L{"LC_ALL=de_DE.UTF-8", "LOCPATH=%locales%", "--port", "%pty%", "set", "scale", "0.5"}
        << none << 0 << "0.5000\n"
        << "";
    QTest::newRow("read --all --json under de_DE")
        << L{"LC_ALL=de_DE.UTF-8",
             "LOCPATH=%locales%",
             "--port",
             "%pty%",
             "--json",
             "read",
             "--all"}
        << none << 0
        << "{\"da20\":3500,\"da4\":700,\"lux\":1234,\"offset\":500,\"range\":65535,\"scale\":1}\n"
        << "";

    // Answers that check as frames and still do not answer the request.
    QTest::newRow("read answered with byte count 0") << onLiar({"read"}) << none << 1 << ""
                                                     << "byte count 0 does not match";
    QTest::newRow("set offset 700 echoed as 956")
        << onLiar({"set", "offset", "700"}) << none << 1 << ""
        << "echo 956 does not match";
    QTest::newRow("address --set 5 answered naming 12")
        << onLiar({"address", "--set", "5"}) << none << 1 << ""
        << "address 12 is not the new address";

    // Output that cannot be written.
    QTest::newRow("read > /dev/full")
        << L{">/dev/full", "--port", "%pty%", "read"} << none << 4 << ""
        << "cannot write standard output: No space left";
    QTest::newRow("watch --csv /dev/full, a device")
        << onSensor({"watch", "--period", "50", "--count", "3", "--csv", "/dev/full"}) << none << 2
        << ""
        << "cannot write /dev/full: not a regular file";
    QTest::newRow("watch --csv - > /dev/full")
        << L{">/dev/full", "--port",  "%pty%", "watch", "--period",
             "50",         "--count", "3",     "--csv", "-"}
        << none << 4 << ""
        << "cannot write standard output: No space left on device; 0 rows";
    QTest::newRow("watch > /dev/full")
        << L{">/dev/full", "--port", "%pty%", "watch", "--period", "50", "--count", "3"} << none
        << 4 << ""
        << "cannot write standard output: No space left on device; 0 rows";
    QTest::newRow("ports > /dev/full") << L{">/dev/full", "ports"} << none << 4 << ""
                                       << "cannot write standard output";
    QTest::newRow("watch | a reader that has gone")
        << L{"|closed", "--port", "%pty%", "watch", "--period", "50", "--count", "3"} << none << 4
        << ""
        << "cannot write standard output: Broken pipe; 0 rows written";
    QTest::newRow("--csv onto a fifo nobody reads")
        << onSensor({"watch", "--count", "1", "--csv", "%fifo%"}) << none << 2 << ""
        << "a named pipe that nobody reads";

    // Stations.
    for (const char *station : {"0", "256", "65536", "-1", "300", "abc", "1.5", ""})
        QTest::addRow("--station '%s' is refused", station)
            << onSensor({"--station", station, "set", "offset", "777"}) << none << 2 << ""
            << badStation;
    QTest::newRow("--broadcast set offset 777")
        << onSensor({"--broadcast", "set", "offset", "777"}) << none << 0
        << "offset 777\nsent to every sensor, no reply expected\n"
        << "";
    QTest::newRow("--broadcast read") << onSensor({"--broadcast", "read"}) << none << 2 << ""
                                      << "--broadcast goes only with set";
    QTest::newRow("--broadcast with --station")
        << onSensor({"--broadcast", "--station", "2", "set", "offset", "5"}) << none << 2 << ""
        << "exclude each other";

    // The port and rate saved by the window.
    QTest::newRow("no saved port, no --port") << L{"read"} << none << 2 << ""
                                              << "no port saved: choose one with --port COMn|PATH";
    QTest::newRow("saved COM1") << L{"RX4418K_COM1=%pty%", "read"} << "1,9600\r\n"
                                << 0 << "1234\n"
                                << "";
    QTest::newRow("saved port 0") << L{"read"} << "0,9600\r\n"
                                  << 2 << ""
                                  << "port 0 is not COM1 to COM255; no port to use";
    QTest::newRow("saved file unreadable, no --port")
        << L{"read"} << "abc\r\n"
        << 2 << ""
        << "comm.set: item 1 is not a valid whole number; no port to use: choose one with --port";
    QTest::newRow("saved file unreadable, --port given")
        << onSensor({"read"}) << "abc\r\n"
        << 0 << "1234\n"
        << "comm.set: item 1 is not a valid whole number; using /dev/pts/";
    QTest::newRow("saved rate 300")
        << L{"RX4418K_COM1=%pty%", "read"} << "1,300\r\n"
        << 0 << "1234\n"
        << "comm.set: rate 300 is not 1200 to 115200 baud; using COM1 at 9600 baud";

    // Values.
    QTest::newRow("address --set ''") << onSensor({"address", "--set", ""}) << none << 2 << ""
                                      << "The new address you entered is not valid!";
    QTest::newRow("address --set abc") << onSensor({"address", "--set", "abc"}) << none << 2 << ""
                                       << "The new address you entered is not valid!";
    QTest::newRow("set offset -5 is a value, out of range")
        << onSensor({"set", "offset", "-5"}) << none << 2 << ""
        << "offset must be 1 to 1000 (--force writes -5 anyway)";
    QTest::newRow("set --force offset -5")
        << onSensor({"set", "--force", "offset", "-5"}) << none << 0 << "65531\n"
        << "";
    QTest::newRow("set scale 0") << onSensor({"set", "scale", "0"}) << none << 2 << ""
                                 << "scale must be 0.2 to 6.0";
    QTest::newRow("set scale 6.5") << onSensor({"set", "scale", "6.5"}) << none << 2 << ""
                                   << "scale must be 0.2 to 6.0";
    QTest::newRow("set offset 1001") << onSensor({"set", "offset", "1001"}) << none << 2 << ""
                                     << "offset must be 1 to 1000";
    QTest::newRow("set da4 649") << onSensor({"set", "da4", "649"}) << none << 2 << ""
                                 << "da4 must be 650 to 800";
    QTest::newRow("set da20 4096") << onSensor({"set", "da20", "4096"}) << none << 2 << ""
                                   << "da20 must be 3000 to 4095";
    QTest::newRow("set range 499") << onSensor({"set", "range", "499"}) << none << 2 << ""
                                   << "range must be 500 to 65535";
    QTest::newRow("set --force scale 0.1")
        << onSensor({"set", "--force", "scale", "0.1"}) << none << 0 << "0.1000\n"
        << "";
    for (const char *period : {"nan", "inf", "-inf", "1e999", "49", "60001"})
        QTest::addRow("watch --period %s", period)
            << onSensor({"watch", "--period", period, "--count", "1"}) << none << 2 << ""
            << "--period must be 50 to 60000 ms";

    for (const char *timeout : {"nan", "inf", "1e999", "9", "60001", "1.5", "abc", ""})
        QTest::addRow("--timeout '%s'", timeout)
            << onSensor({"--timeout", timeout, "read"}) << none << 2 << ""
            << "--timeout must be a whole number of ms, 10 to 60000";
    // Several requests at once need replies that name their requests: a Modbus TCP gateway's.
    QTest::newRow("--in-flight on a serial line")
        << onSensor({"--in-flight", "2", "read", "--stations", "1,2"}) << none << 2 << ""
        << "--in-flight goes with a Modbus TCP gateway's port, mbtcp://HOST[:PORT][/UNIT]";
    QTest::newRow("--in-flight through RTU over TCP")
        << L{"--port", "tcp://127.0.0.1:9", "--in-flight", "2", "watch", "--stations", "1,2"}
        << none << 2 << ""
        << "--in-flight goes with a Modbus TCP gateway's port, mbtcp://HOST[:PORT][/UNIT]";
    for (const char *inFlight : {"0", "17", "1.5", "abc"})
        QTest::addRow("--in-flight '%s'", inFlight)
            << L{"--port", "mbtcp://127.0.0.1:9", "--in-flight", inFlight, "scan"} << none << 2
            << ""
            << "--in-flight must be a whole number, 1 to 16";
    QTest::newRow("get --in-flight")
        << L{"--port", "mbtcp://127.0.0.1:9", "--in-flight", "2", "get", "scale"} << none << 2 << ""
        << "--in-flight goes with watch, read and scan";
    QTest::newRow("--timeout 50 read")
        << onSensor({"--timeout", "50", "read"}) << none << 0 << "1234\n"
        << "";
    // An option of another command is refused, not passed over: set --stations 5 would write
    // to station 1.
    QTest::newRow("set --stations")
        << onSensor({"set", "offset", "510", "--stations", "5,7"}) << none << 2 << ""
        << "--stations goes with watch, read, scan, check and commission";
    QTest::newRow("address --set --stations")
        << onSensor({"address", "--set", "9", "--stations", "5"}) << none << 2 << ""
        << "--stations goes with watch, read, scan, check and commission";
    QTest::newRow("read --csv")
        << onSensor({"read", "--csv", m_folder.filePath(QStringLiteral("never-written.csv"))})
        << none << 2 << ""
        << "--csv goes with watch";
    QTest::newRow("get --all") << onSensor({"get", "scale", "--all"}) << none << 2 << ""
                               << "--all goes with read";
    // The reason says the reply time the request waited, not the window's one second.
    QTest::newRow("--timeout 300, no sensor at station 9")
        << onSensor({"--timeout", "300", "--station", "9", "read"}) << none << 1 << ""
        << "rx4418k: Failed: no reply within 300 ms\n";
    QTest::newRow("--timeout 2000, no sensor at station 9")
        << onSensor({"--timeout", "2000", "--station", "9", "read"}) << none << 1 << ""
        << "rx4418k: Failed: no reply within 2 s\n";

    // Rates.
    QTest::newRow("scan --bauds 9600,9600 scans once")
        << onSensor({"scan", "--bauds", "9600,9600", "--stations", "1-3"}) << none << 0
        << "baud 9600 station 1 lux 1234\n"
        << "";
    for (const char *rate : {"1199", "115201", "0", "nan"}) {
        QTest::addRow("--baud %s", rate) << onSensor({"--baud", rate, "read"}) << none << 2 << ""
                                         << "bad baud rate";
        QTest::addRow("scan --bauds 9600,%s", rate)
            << onSensor({"scan", "--bauds", QStringLiteral("9600,%1").arg(rate)}) << none << 2 << ""
            << "bad --bauds";
    }

    // JSON: an error is one object on standard output too.
    QTest::newRow("--json --csv -")
        << onSensor({"--json", "watch", "--csv", "-"}) << none << 2
        << "{\"error\":\"--json and --csv - both want standard output\",\"status\":2}\n"
        << "both want standard output (see --help)";
    QTest::newRow("--json, no reply")
        << onSensor({"--json", "--station", "9", "read"}) << none << 1
        << "{\"error\":\"Failed: no reply within 1 s\",\"status\":1}\n"
        << "no reply within 1 s";
    QTest::newRow("--json, bad option") << onSensor({"--json", "--bogus", "read"}) << none << 2
                                        << "{\"error\":\"Unknown option 'bogus'.\",\"status\":2}\n"
                                        << "Unknown option 'bogus'";
    QTest::newRow("--json, port does not open")
        << L{"--json", "--port", testsupport::missingDevice("cli"), "read"} << none << 3
        << QStringLiteral("{\"error\":\"the port did not open: %1: no such device (No such file "
                          "or directory)\",\"status\":3}\n")
               .arg(testsupport::missingDevice("cli"))
        << "no such device";
    // A number that stands for nothing says which, and how to give it a device.
    QTest::newRow("a port number with no device")
        << L{"RX4418K_COM16=", "--port", "COM16", "read"} << none << 3 << ""
        << "COM16 stands for no device here: see rx4418k ports, or set RX4418K_COM16=";

    // Words that say what to do next: the line a script reads, and the advice under it.
    const QString rates =
        QStringLiteral("1200, 2400, 4800, 9600, 14400, 19200, 38400, 57600, 115200");
    QTest::newRow("--baud 19201 is no rate a line runs at")
        << onSensor({"--baud", "19201", "read"}) << none << 2 << ""
        << "rx4418k: bad baud rate '19201': one of " + rates + " (see --help)\n";
    QTest::newRow("scan --bauds 9600,19201")
        << onSensor({"scan", "--bauds", "9600,19201"}) << none << 2 << ""
        << "rx4418k: bad --bauds (each one of " + rates + ") or --stations (1-247)";
    QTest::newRow("--baud 14400, a rate of the window's list")
        << onSensor({"--baud", "14400", "read"}) << none << 0 << "1234\n"
        << "";
    QTest::newRow("scan --bauds 14400,2400")
        << onSensor({"scan", "--bauds", "14400,2400", "--stations", "1-2"}) << none << 0
        << "baud 14400 station 1 lux 1234\nbaud 2400 station 1 lux 1234\n"
        << "";
    const QString lookThere = QStringLiteral(
        "  check the station (--station) and the baud rate (--baud); rx4418k scan finds the "
        "sensors on a line and their rates\n");
    QTest::newRow("no reply says where to look")
        << onSensor({"--station", "9", "read"}) << none << 1 << ""
        << "rx4418k: Failed: no reply within 1 s\n" + lookThere;
    QTest::newRow("set to a silent station says where to look")
        << onSensor({"--timeout", "100", "--station", "9", "set", "offset", "600"}) << none << 1
        << ""
        << "rx4418k: Failed: no reply within 100 ms\n" + lookThere;
    QTest::newRow("no reply says where to look, in Chinese")
        << onSensor({"--language", "zh", "--station", "9", "read"}) << none << 1 << ""
        << "通讯失败：1秒内无回复\n  请检查站号（--station）和波特率（--baud）；rx4418k scan "
           "可找出线路上的传感器及其波特率\n";
    QTest::newRow("set offset 0,5 says the form and the range")
        << onSensor({"set", "offset", "0,5"}) << none << 2 << ""
        << "rx4418k: The value you entered is not valid!\n  offset takes a number written with a "
           "decimal point, not a comma: 1 to 1000\n";
    QTest::newRow("set scale abc says the form and the range")
        << onSensor({"set", "scale", "abc"}) << none << 2 << ""
        << "not valid!\n  scale takes a number written with a decimal point, not a comma: 0.2 to "
           "6.0\n";
    QTest::newRow("set --force scale 9 says what the register holds")
        << onSensor({"set", "--force", "scale", "9"}) << none << 2 << ""
        << "not valid!\n  scale takes a number written with a decimal point, not a comma: "
           "-6.5535 to 6.5535 with --force\n";
    QTest::newRow("set --force range 70000 says what the register holds")
        << onSensor({"set", "--force", "range", "70000"}) << none << 2 << ""
        << "not a comma: -65535 to 65535 with --force\n";
    QTest::newRow("set ofset lists the names")
        << onSensor({"set", "ofset", "5"}) << none << 2 << ""
        << "rx4418k: unknown parameter 'ofset': one of scale, offset, da4, da20, range (see "
           "--help)\n";
    QTest::newRow("get without a name shows its usage")
        << onSensor({"get"}) << none << 2 << ""
        << "rx4418k: usage: rx4418k [options] get NAME, NAME one of scale, offset, da4, da20, "
           "range (see --help)\n";
    QTest::newRow("set without a value shows its usage")
        << onSensor({"set", "offset"}) << none << 2 << ""
        << "rx4418k: usage: rx4418k [options] set NAME VALUE, NAME one of scale, offset, da4, "
           "da20, range (see --help)\n";
    QTest::newRow("read with a word too many shows its usage")
        << onSensor({"read", "lux"}) << none << 2 << ""
        << "rx4418k: usage: rx4418k [options] read [--all] (see --help)\n";
    QTest::newRow("get without a name, in Chinese")
        << onSensor({"--language", "zh", "get"}) << none << 2 << ""
        << "用法：rx4418k [选项] get 名称，名称为 scale, offset, da4, da20, range 之一";
}

void TestCli::commands() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, saved);
    QFETCH(int, status);
    QFETCH(QString, out);
    QFETCH(QString, err);
    const Run result = runCase(arguments, saved);
    if (result.status == -2)
        QSKIP(qPrintable(result.err));
    QCOMPARE(result.status, status);
    QCOMPARE(result.out, out);
    QVERIFY2(result.err.contains(err), qPrintable(result.err));
    if (status != 0) {
        // One line says what went wrong; watch adds its summary, the totals and each station;
        // advice on what to do about it is indented under it.
        QStringList lines = result.err.split(u'\n', Qt::SkipEmptyParts);
        static const QRegularExpression stationLine(QStringLiteral("^station \\d+: polls "));
        lines.removeIf([](const QString &line) {
            return line.startsWith(u"polls ") || stationLine.match(line).hasMatch() ||
                   line.startsWith(u"  ");
        });
        QCOMPARE(lines.size(), 1);
    }
}

void TestCli::setIsReadBack() {
    const Run written = run({"set", "offset", "600"});
    QCOMPARE(written.status, 0);
    QCOMPARE(written.out, QStringLiteral("600\n"));
    QCOMPARE(run({"get", "offset"}).out, QStringLiteral("600\n"));
    QCOMPARE(run({"read"}).out, QStringLiteral("1334\n")); // the offset moves the reading
    QCOMPARE(run({"set", "scale", "2"}).out, QStringLiteral("2.0000\n"));
}

// Station 0: the sensor carries the write out and does not answer; the tool does not wait.
// A reply time of 5 s sets a tool that waited well apart from one only slow to start on a
// busy machine.
void TestCli::broadcastWriteReachesTheSensor() {
    QElapsedTimer clock;
    clock.start();
    const Run written = run({"--timeout", "5000", "--broadcast", "set", "offset", "777"});
    QCOMPARE(written.status, 0);
    QVERIFY2(clock.elapsed() < 4000,
             qPrintable(QStringLiteral("waited for a reply: %1 ms").arg(clock.elapsed())));
    QCOMPARE(run({"get", "offset"}).out, QStringLiteral("777\n"));
}

// The write was echoed and the read-back went unanswered: the sensor has changed, and the
// operator is told so.
void TestCli::setSaysTheValueWasWrittenWhenTheReadBackFails() {
    PtyPair line;
    PtyResponder echoesWritesOnly(line, [](const QByteArray &request) {
        return request[1] == 0x06 ? request : QByteArray();
    });
    const Run result = run({"--port", line.slavePath(), "set", "offset", "600"});
    QCOMPARE(result.status, 1);
    QCOMPARE(result.out, QString());
    QVERIFY2(
        result.err.startsWith(QStringLiteral(
            "rx4418k: wrote offset 600, but the read-back failed: Failed: no reply within 1 s")),
        qPrintable(result.err));
    QCOMPARE(echoesWritesOnly.replies(), 1);
}

void TestCli::watchPollsEverySecondWithoutAPeriod() {
    const Run result = run({"watch", "--count", "2"});
    QCOMPARE(result.status, 0);
    const QStringList lines = result.out.split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2);
    const auto sent = [](const QString &line) {
        return QDateTime::fromString(line.section(u' ', 0, 0), Qt::ISODateWithMs);
    };
    const qint64 apart = sent(lines[0]).msecsTo(sent(lines[1]));
    QVERIFY2(apart > 900 && apart < 1100, qPrintable(QString::number(apart)));
}

// The sensor's line goes away after three answers for good: every poll from then on says so,
// in every format, while the port is tried again; watch ends at its count with status 3, the
// port still gone, and the summary counts the gap.
void TestCli::watchSaysThePortWasLost_data() {
    QTest::addColumn<QStringList>("format");
    QTest::addColumn<QString>("lostRow");
    QTest::newRow("lines") << QStringList{} << R"(^\S+ - port lost$)";
    QTest::newRow("json") << QStringList{"--json"}
                          << R"(^\{"lux":"","outcome":"port lost","time":"[^"]+"\}$)";
    QTest::newRow("csv")
        << QStringList{"--csv", "-"}
        << R"(^[^,]+,,port lost,1,"?Failed: the port's device went away.*/dev/pts/\d+: the device went away.*$)";
}

void TestCli::watchSaysThePortWasLost() {
    QFETCH(QStringList, format);
    QFETCH(QString, lostRow);
    auto line = std::make_unique<PtyPair>();
    std::unique_ptr<PtyResponder> sensor;
    sensor = std::make_unique<PtyResponder>(*line, [&](const QByteArray &request) {
        if (sensor->requests() < 4)
            return soundAnswer(request);
        // The fourth request finds the adapter pulled.
        QTimer::singleShot(0, this, [&] {
            sensor.reset();
            line->closeMaster();
        });
        return QByteArray();
    });
    const Run result =
        run(QStringList{"--port", line->slavePath(), "watch", "--period", "50", "--count", "6"} +
            format);
    QCOMPARE(result.status, 3);
    QStringList rows = result.out.split(u'\n', Qt::SkipEmptyParts);
    if (format.contains(u"--csv"))
        QCOMPARE(rows.takeFirst(), QStringLiteral("time,lux,outcome,station,reason"));
    if (format.contains(u"--json")) { // the summary last, and the error before it as one object
        const QJsonObject summary = QJsonDocument::fromJson(rows.takeLast().toUtf8())
                                        .object()
                                        .value(QStringLiteral("summary"))
                                        .toObject();
        QCOMPARE(summary.value(QStringLiteral("polls")).toInt(), 6);
        QCOMPARE(summary.value(QStringLiteral("good")).toInt(), 3);
        QCOMPARE(summary.value(QStringLiteral("port_lost")).toInt(), 3);
        QVERIFY2(!rows.isEmpty() && rows.takeLast().endsWith(QStringLiteral(R"(,"status":3})")),
                 qPrintable(result.out));
    }
    QCOMPARE(rows.size(), 6);
    for (int i = 0; i < 3; ++i)
        QVERIFY2(rows[i].contains(QStringLiteral("1234")) && rows[i].contains(QStringLiteral("ok")),
                 qPrintable(rows[i]));
    for (int i = 3; i < 6; ++i)
        QVERIFY2(QRegularExpression(lostRow).match(rows[i]).hasMatch(), qPrintable(rows[i]));
    QVERIFY2(result.err.contains(QStringLiteral("rx4418k: Failed: the port's device went away")),
             qPrintable(result.err));
    QVERIFY2(result.err.contains(QStringLiteral("polls 6, good 3, failed 3, lux min 1234 mean "
                                                "1234.0 max 1234, port lost 3")),
             qPrintable(result.err));
}

// A file size limit stands for a disk that fills up: the row that passes it is cut, and watch
// stops there, saying how many whole rows the file holds.
void TestCli::watchStopsAtTheFirstRowTheDiskRefuses() {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("lux.csv"));
    QProcess limited;
    limited.start(QStringLiteral("sh"),
                  {"-c", R"(trap '' XFSZ; ulimit -f 1; exec "$0" "$@")", m_program, "--port",
                   sensor->path(), "watch", "--period", "50", "--count", "60", "--csv", file});
    const Run result = testsupport::finishProgram(limited, 20000);
    QCOMPARE(result.status, 4);
    QFile csv(file);
    QVERIFY(csv.open(QIODevice::ReadOnly));
    const QByteArray content = csv.readAll();
    const qsizetype wholeRows = content.count('\n') - 1; // after the header
    QVERIFY(wholeRows > 3 && wholeRows < 60);
    QVERIFY2(result.err.contains(QStringLiteral("rx4418k: cannot write %1: ").arg(file) +
                                 QStringLiteral("File too large; %1 rows written").arg(wholeRows)),
             qPrintable(result.err));
}

// The line goes away during the probes at the first rate: the scan stops at once and says
// which rates and stations it did not reach.
void TestCli::scanStopsWhenThePortGoesAway() {
    auto line = std::make_unique<PtyPair>();
    std::unique_ptr<PtyResponder> sensor;
    // Requests: stations 1 to 5; the line goes with the fifth.
    sensor = std::make_unique<PtyResponder>(*line, [&](const QByteArray &request) {
        if (sensor->requests() == 5)
            QTimer::singleShot(0, this, [&] {
                sensor.reset();
                line->closeMaster();
            });
        return soundAnswer(request);
    });
    const Run result = run({"--port", line->slavePath(), "scan", "--bauds", "9600,19200"}, 30000);
    QCOMPARE(result.status, 3);
    QCOMPARE(result.out, QStringLiteral("baud 9600 station 1 lux 1234\n"));
    QVERIFY2(result.err.contains(
                 QStringLiteral("not probed: 9600 baud stations 5-247, 19200 baud stations 1-247")),
             qPrintable(result.err));
    QCOMPARE(result.err.count(u'\n'), 1);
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
    const QString missing = testsupport::missingDevice("cli");
    const Run result = run({"--port", missing, "read"});
    QCOMPARE(result.status, 3);
    QVERIFY2(result.err.contains(missing + QStringLiteral(": no such device")),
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
    // The first three columns are those the files always had.
    QCOMPARE(rows[0], QStringLiteral("time,lux,outcome,station,reason"));
    for (int i = 1; i < 4; ++i) {
        const QStringList columns = rows[i].split(u',');
        QCOMPARE(columns.size(), 5);
        QVERIFY(QDateTime::fromString(columns[0], Qt::ISODateWithMs).isValid());
        QCOMPARE(columns[1], QStringLiteral("1234"));
        QCOMPARE(columns[2], QStringLiteral("ok"));
        QCOMPARE(columns[3], QStringLiteral("1"));
        QCOMPARE(columns[4], QString());
    }
    const Run json = run({"--json", "watch", "--period", "50", "--count", "2"});
    QStringList objects = json.out.split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(objects.size(), 3); // two polls, then the summary
    QVERIFY(QJsonDocument::fromJson(objects.takeLast().toUtf8())
                .object()
                .contains(QStringLiteral("summary")));
    for (const QString &l : objects)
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
// rate: the scan tries the other rate too, and finds it once, where it is. The seed is
// printed; RX4418K_TEST_SEED=N runs the same case again.
void TestCli::scanFindsTheSensorWhereverItIs() {
    const QList<int> rates{4800, 9600, 19200};
    bool seedGiven = false;
    const quint32 given = quint32(qEnvironmentVariableIntValue("RX4418K_TEST_SEED", &seedGiven));
    const quint32 seed = seedGiven ? given : QRandomGenerator::global()->generate() & 0x7FFFFFFF;
    qInfo("seed %u (RX4418K_TEST_SEED=%u repeats this case)", seed, seed);
    QRandomGenerator generator(seed);
    QRandomGenerator *random = &generator;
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
                           120000);
    QCOMPARE(result.status, 0);
    QCOMPARE(result.out, QStringLiteral("baud %1 station %2 lux 1234\n").arg(rate).arg(station));
    QCOMPARE(result.err, QString()); // no progress bar when standard error is not a terminal
    qInfo("scan of 2 x 247 stations took %.1f s", clock.elapsed() / 1000.0);
}

void TestCli::scanOnASharedLine_data() {
    QTest::addColumn<QStringList>("sensors");
    QTest::addColumn<QStringList>("scan");
    QTest::addColumn<QString>("found");
    using L = QStringList;
    // Station 8 hears a probe sent right after station 7's reply as part of that reply; a
    // sensor that takes 60 ms answers after a bare wire-time wait.
    QTest::newRow("adjacent stations and a 60 ms turnaround")
        << L{"--sensor",  "7:lux=700", "--sensor",
             "8:lux=800", "--sensor",  "9:turnaround=60,lux=900"}
        << L{"--stations", "6-10"}
        << "baud 9600 station 7 lux 700\nbaud 9600 station 8 lux 800\n"
           "baud 9600 station 9 lux 900\n";
    // Each reply comes after its probe's reply time, during the next probe: 50 ms after the
    // one and 100 ms before the other ends, wide against how late a busy machine runs the
    // sensor or the tool.
    QTest::newRow("late replies count for the station they name")
        << L{"--sensor", "7:turnaround=200,lux=700", "--sensor", "9:turnaround=200,lux=900"}
        << L{"--stations", "6-10", "--timeout", "150"}
        << "baud 9600 station 7 lux 700\nbaud 9600 station 9 lux 900\n";
    QTest::newRow("--timeout waits for a sensor that takes a second")
        << L{"--sensor", "8:turnaround=1000,lux=800"} << L{"--stations", "8", "--timeout", "1500"}
        << "baud 9600 station 8 lux 800\n";
}

// Several sensors on one timed line, where every station hears every frame.
void TestCli::scanOnASharedLine() {
    QFETCH(QStringList, sensors);
    QFETCH(QStringList, scan);
    QFETCH(QString, found);
    SimProcess bus(QStringList{"--line", "--baud", "9600"} + sensors);
    const Run result =
        run(QStringList{"--port", bus.path(), "--baud", "9600", "scan", "--bauds", "9600"} + scan);
    QCOMPARE(result.out, found);
    QCOMPARE(result.status, 0);
}

// A slow gateway: the answer comes 1.3 s after the request.
void TestCli::timeoutWaitsForASlowSensor_data() {
    QTest::addColumn<QStringList>("timeout");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out");
    QTest::newRow("the default second") << QStringList{} << 1 << "";
    QTest::newRow("--timeout 2000") << QStringList{"--timeout", "2000"} << 0 << "1234\n";
}

void TestCli::timeoutWaitsForASlowSensor() {
    QFETCH(QStringList, timeout);
    QFETCH(int, status);
    QFETCH(QString, out);
    SimProcess slow({"--lux", "1234", "--delay", "1300"});
    const Run result = run(QStringList{"--port", slow.path()} + timeout + QStringList{"read"});
    QCOMPARE(result.out, out);
    QCOMPARE(result.status, status);
}

// A round longer than the period stretches it (a silent station waits its reply time, 60 ms,
// beyond the 50 ms period); the summary counts the stretches and the stations in words that
// agree with their numbers, in both languages.
void TestCli::stretchedPeriodsAreCountedInWords_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("stations");
    QTest::addColumn<QString>("count");
    QTest::addColumn<QString>("said");
    QTest::newRow("once, one station")
        << "en"
        << "9"
        << "1"
        << "period 50 ms stretched 1 time: a round of 1 station took up to";
    QTest::newRow("twice, two stations")
        << "en"
        << "1,9"
        << "2"
        << "period 50 ms stretched 2 times: a round of 2 stations took up to";
    QTest::newRow("once, one station, in Chinese")
        << "zh"
        << "9"
        << "1"
        << "周期 50 ms 被拉长 1 次：一轮 1 个站号最长用时";
    QTest::newRow("twice, two stations, in Chinese")
        << "zh"
        << "1,9"
        << "2"
        << "周期 50 ms 被拉长 2 次：一轮 2 个站号最长用时";
}

void TestCli::stretchedPeriodsAreCountedInWords() {
    QFETCH(QString, language);
    QFETCH(QString, stations);
    QFETCH(QString, count);
    QFETCH(QString, said);
    const Run result = run({"--language", language, "--timeout", "60", "watch", "--stations",
                            stations, "--period", "50", "--count", count});
    QCOMPARE(result.status, 1); // station 9 never answers
    QVERIFY2(result.err.contains(said), qPrintable(result.err));
}

// The read-back after a write waits for the line's silence after the write's echo: the other
// sensor on the line hears the echo and the read as two frames, not one bad one. So does the
// write after the read of the value before (for the journal): three exchanges, six frames.
void TestCli::setReadBackKeepsTheSilence() {
    SimProcess bus({"--line", "--baud", "9600", "--sensor", "1", "--sensor", "8", "--lux", "1234"});
    QVERIFY(bus.path().startsWith(u"/dev/"));
    const Run result = run({"--port", bus.path(), "set", "offset", "600"}, 10000);
    QCOMPARE(result.status, 0);
    const QString summary = bus.summary();
    QVERIFY2(summary.contains(QStringLiteral("collisions 0,")), qPrintable(summary));
    QVERIFY2(summary.contains(QStringLiteral("station 1: heard 3, answered 3, bad 0")),
             qPrintable(summary));
    QVERIFY2(summary.contains(QStringLiteral("station 8: heard 6, answered 0, bad 0")),
             qPrintable(summary));
}

QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
