// The line through a gateway ("RTU over TCP"): rx4418k-sim --tcp and ser2net in front of the
// virtual sensor's pty, the failures of a gateway, and lines that come back by themselves.
#include "fake_serial_component.h"
#include "forms/messages.h"
#include "gateway.h"
#include "harness.h"
#include "link/comm_set.h"
#include "link/port_component.h"
#include "link/port_names.h"
#include "link/qt_serial_component.h"
#include "link/reopening.h"
#include "link/tcp_address.h"
#include "program_run.h"
#include "pty_pair.h"
#include "scoped_env.h"
#include "sim_process.h"
#include "window/control_names.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <memory>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using testsupport::PtyPair;
using testsupport::Ser2Net;
using testsupport::SimProcess;

using testsupport::GatewayTool;

namespace {

// A gateway that takes connections and never answers; it keeps what it was sent.
class SilentGateway : public QObject {
public:
    SilentGateway() {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *client = m_server.nextPendingConnection())
                QObject::connect(client, &QTcpSocket::readyRead, this,
                                 [this, client] { heard += client->readAll(); });
        });
    }
    QString address() const {
        return QStringLiteral("tcp://127.0.0.1:%1").arg(m_server.serverPort());
    }
    QByteArray heard;

private:
    QTcpServer m_server;
};

// A gateway whose queue of connections is full: the next connection is never taken, as with
// a host that does not answer.
// On a given port it stands where a gateway was, as a host that stopped answering.
class FullGateway {
public:
    explicit FullGateway(quint16 port = 0) {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        const int reuse = 1;
        ::setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (::bind(m_listener, reinterpret_cast<sockaddr *>(&address), size) != 0 ||
            ::listen(m_listener, 0) != 0 ||
            ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &size) != 0)
            return;
        m_port = ntohs(address.sin_port);
        m_first.connectToHost(QHostAddress::LocalHost, m_port); // fills the queue
        m_first.waitForConnected(1000);
    }
    ~FullGateway() { ::close(m_listener); }
    bool listening() const { return m_port != 0; }
    QString address() const { return QStringLiteral("tcp://127.0.0.1:%1").arg(m_port); }

private:
    int m_listener = -1;
    quint16 m_port = 0;
    QTcpSocket m_first;
};

int count(const QStringList &list, const QString &item) {
    return int(list.count(item));
}

} // namespace

class TestGateway : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void addresses_data();
    void addresses();
    void commandsThroughAGateway_data();
    void commandsThroughAGateway();
    void timedBusBehindTheGateway();
    void gatewayFailures_data();
    void gatewayFailures();
    void watchComesBackWhenTheGatewayDoes();
    void aGatewayAwayIsPortLostUntilItIsBack_data();
    void aGatewayAwayIsPortLostUntilItIsBack();
    void windowPollingGoesOnWhileAGatewayIsSilent();
    void windowQueriesThroughAGateway();
    void windowQueryWaitsForTheConnection();
    void windowTellsWhyTheGatewayDidNotOpen();
    void windowPollingComesBackByItself();
    void windowDroppedConnectionIsALostDevice();
    void reopeningRetriesOnceASecondWhileWanted();
    void serialReopenTakesTheDeviceThatWasOpen();

private:
    using Run = testsupport::ProgramRun;
    Run cli(const QStringList &arguments, int timeoutMs = 10000);
};

// Waits in the event loop, so that a gateway played in this process goes on working.
TestGateway::Run TestGateway::cli(const QStringList &arguments, int timeoutMs) {
    return testsupport::runProgram(QStringLiteral(RX4418K_CLI_PATH), arguments, timeoutMs);
}

void TestGateway::addresses_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("gateway");
    QTest::addColumn<QString>("host"); // empty: not a usable address
    QTest::addColumn<int>("port");
    QTest::newRow("IPv4") << "tcp://192.168.1.50:4001" << true << "192.168.1.50" << 4001;
    QTest::newRow("host name") << "TCP://gateway.example:502" << true << "gateway.example" << 502;
    QTest::newRow("IPv6") << "tcp://[::1]:4001" << true << "::1" << 4001;
    QTest::newRow("highest port") << "tcp://h:65535" << true << "h" << 65535;
    QTest::newRow("no port") << "tcp://192.168.1.50" << true << "" << 0;
    QTest::newRow("no host") << "tcp://:4001" << true << "" << 0;
    QTest::newRow("port 0") << "tcp://h:0" << true << "" << 0;
    QTest::newRow("port too high") << "tcp://h:65536" << true << "" << 0;
    QTest::newRow("port not a number") << "tcp://h:40x1" << true << "" << 0;
    QTest::newRow("IPv6 without brackets") << "tcp://::1:4001" << true << "" << 0;
    QTest::newRow("a path after it") << "tcp://h/x:4001" << true << "" << 0;
    QTest::newRow("a serial device") << "/dev/ttyUSB0" << false << "" << 0;
}

void TestGateway::addresses() {
    QFETCH(QString, name);
    QFETCH(bool, gateway);
    QFETCH(QString, host);
    QFETCH(int, port);
    QCOMPARE(seriallink::isTcpAddress(name), gateway);
    const auto address = seriallink::tcpAddress(name);
    QCOMPARE(address.has_value(), !host.isEmpty());
    if (address) {
        QCOMPARE(address->host, host);
        QCOMPARE(int(address->port), port);
    }
}

// The same commands, the same answers as on the serial line, through either gateway.
void TestGateway::commandsThroughAGateway_data() {
    QTest::addColumn<QString>("gateway");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("out"); // a pattern for all of standard output
    const QList<std::pair<const char *, QStringList>> commands{
        {"read", {"read"}},
        {"read --all", {"read", "--all"}},
        {"set with read-back", {"set", "offset", "600"}},
        {"watch", {"watch", "--period", "100", "--count", "3"}},
        // The line runs at the gateway's rate, whatever the scan asks: one pass, at --baud.
        {"scan", {"scan", "--stations", "1-3"}},
    };
    const QStringList outs{
        "^1234\\n$",
        "^lux 1234\\nscale 1\\.0000\\noffset 500\\nda4 700\\nda20 3500\\nrange 65535\\n$",
        "^600\\n$",
        "^(\\S+ 1234 ok\\n){3}$",
        "^baud 9600 station 1 lux 1234\\n$",
    };
    for (const char *gateway : {"rx4418k-sim --tcp", "ser2net"})
        for (qsizetype i = 0; i < commands.size(); ++i)
            QTest::addRow("%s, %s", gateway, commands[i].first)
                << gateway << commands[i].second << outs[i];
}

void TestGateway::commandsThroughAGateway() {
    QFETCH(QString, gateway);
    QFETCH(QStringList, arguments);
    QFETCH(QString, out);
    std::unique_ptr<SimProcess> sensor;
    std::unique_ptr<Ser2Net> ser2net;
    QString address;
    if (gateway == u"ser2net") {
        if (Ser2Net::program().isEmpty())
            QSKIP("ser2net is not installed (scripts/test installs it)");
        sensor = std::make_unique<SimProcess>(QStringList{"--lux", "1234"});
        QVERIFY(sensor->path().startsWith(u"/dev/"));
        ser2net = std::make_unique<Ser2Net>(sensor->path(), 9600);
        QVERIFY2(!ser2net->address().isEmpty(), qPrintable(ser2net->why()));
        address = ser2net->address();
    } else {
        sensor = std::make_unique<SimProcess>(QStringList{"--tcp", "127.0.0.1:0", "--lux", "1234"});
        address = sensor->path();
        QVERIFY2(address.startsWith(u"tcp://127.0.0.1:"), qPrintable(address));
    }
    const Run result = cli(QStringList{"--port", address} + arguments);
    QVERIFY2(result.status == 0, qPrintable(result.err));
    QVERIFY2(QRegularExpression(out).match(result.out).hasMatch(), qPrintable(result.out));
}

// --line times what --tcp carries as it times the pty: two sensors that both answer the
// address read collide, a station alone is read.
void TestGateway::timedBusBehindTheGateway() {
    SimProcess bus({"--tcp", "127.0.0.1:0", "--line", "--baud", "9600", "--sensor", "1:lux=11",
                    "--sensor", "7:lux=77", "--log"});
    QVERIFY(bus.path().startsWith(u"tcp://"));
    const Run seven = cli({"--port", bus.path(), "--station", "7", "read"});
    QCOMPARE(seven.status, 0);
    QCOMPARE(seven.out, QStringLiteral("77\n"));
    const Run both = cli({"--port", bus.path(), "address"});
    QCOMPARE(both.status, 1);
    static const QRegularExpression collision(
        QStringLiteral("collision: station (1 and station 7|7 and station 1)"));
    QTRY_VERIFY2(bus.log().contains(collision), qPrintable(bus.log()));
}

// A gateway that cannot be reached is a port that did not open (status 3), with the host,
// the port and why; one that never answers is a sensor that did not answer (status 1). The
// reasons are rx4418k's English ones: the suite runs in the C locale.
void TestGateway::gatewayFailures_data() {
    QTest::addColumn<QString>("address"); // %silent%: a gateway that accepts and never answers
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("err");
    const QString refused =
        QStringLiteral("tcp://127.0.0.1:%1").arg(testsupport::freeLoopbackPort());
    QTest::newRow("nothing listening")
        << refused << 3
        << refused + QStringLiteral(": the gateway refused the connection (connection refused)");
    QTest::newRow("a host that does not resolve")
        << "tcp://rx4418k-gateway.invalid:4001" << 3
        << "tcp://rx4418k-gateway.invalid:4001: gateway host not found (host not found)";
    // A malformed address is a usage error, told before anything is opened.
    QTest::newRow("not an address")
        << "tcp://127.0.0.1" << 2 << "bad gateway address 'tcp://127.0.0.1'";
    QTest::newRow("port out of range")
        << "tcp://127.0.0.1:99999" << 2 << "bad gateway address 'tcp://127.0.0.1:99999'";
    QTest::newRow("accepts, never answers") << "%silent%" << 1 << "no reply";
    QTest::newRow("never takes the connection")
        << "%full%" << 3 << ": connecting to the gateway timed out (timed out after 5 s)";
}

void TestGateway::gatewayFailures() {
    QFETCH(QString, address);
    QFETCH(int, status);
    QFETCH(QString, err);
    SilentGateway silent;
    FullGateway full;
    address.replace(QStringLiteral("%silent%"), silent.address())
        .replace(QStringLiteral("%full%"), full.address());
    const Run result = cli({"--port", address, "--timeout", "300", "read"});
    QCOMPARE(result.status, status);
    QVERIFY2(result.err.contains(err), qPrintable(result.err));
    if (address == silent.address()) // the request went out as on the wire, nothing else
        QCOMPARE(silent.heard, QByteArray::fromHex("010300000001840A"));
}

// The gateway goes away in the middle of watch and a new one comes on the same port: the
// polls in between say "port lost", polling goes on by itself, and the summary counts the gap.
void TestGateway::watchComesBackWhenTheGatewayDoes() {
    auto first = std::make_unique<SimProcess>(QStringList{"--tcp", "127.0.0.1:0", "--lux", "1234"});
    const QString address = first->path();
    QVERIFY(address.startsWith(u"tcp://127.0.0.1:"));
    QProcess watch;
    QString rows;
    QObject::connect(&watch, &QProcess::readyReadStandardOutput, this,
                     [&] { rows += QString::fromLocal8Bit(watch.readAllStandardOutput()); });
    watch.start(QStringLiteral(RX4418K_CLI_PATH),
                {"--port", address, "watch", "--period", "100", "--count", "60"});
    QTRY_VERIFY2(rows.count(QStringLiteral(" 1234 ok")) >= 3, qPrintable(rows));
    first.reset();
    QTRY_VERIFY2(rows.contains(QStringLiteral(" - port lost")), qPrintable(rows));
    SimProcess second({"--tcp", address.mid(6), "--lux", "999"});
    QCOMPARE(second.path(), address);
    QTRY_VERIFY2(rows.contains(QStringLiteral(" 999 ok")), qPrintable(rows));
    QTRY_COMPARE_WITH_TIMEOUT(watch.state(), QProcess::NotRunning, 15000);
    rows += QString::fromLocal8Bit(watch.readAllStandardOutput());
    QCOMPARE(watch.exitCode(), 1); // not every poll was good
    // 1234 before the gap, "port lost" in it, 999 after it, nothing else.
    QVERIFY2(QRegularExpression(QStringLiteral("^(\\S+ 1234 ok\\n)+(\\S+ - port lost\\n)+"
                                               "(\\S+ 999 ok\\n)+$"))
                 .match(rows)
                 .hasMatch(),
             qPrintable(rows));
    const QStringList lines = rows.split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 60);
    const int lost = int(rows.count(QStringLiteral("port lost")));
    const QString summary = QString::fromLocal8Bit(watch.readAllStandardError());
    QVERIFY2(
        summary.contains(QStringLiteral("polls 60, good %1, failed %2").arg(60 - lost).arg(lost)),
        qPrintable(summary));
    QVERIFY2(summary.contains(QStringLiteral("port lost %1").arg(lost)), qPrintable(summary));
}

void TestGateway::aGatewayAwayIsPortLostUntilItIsBack_data() {
    QTest::addColumn<bool>("silent"); // its address drops connection attempts meanwhile
    QTest::newRow("refusing") << false;
    QTest::newRow("dropping connection attempts") << true;
}

// Every poll while the gateway is away is "port lost", whether the attempts to reach it fail
// at once or take the connect timeout, and none waits for an attempt: no period is stretched.
void TestGateway::aGatewayAwayIsPortLostUntilItIsBack() {
    QFETCH(bool, silent);
    auto first = std::make_unique<SimProcess>(QStringList{"--tcp", "127.0.0.1:0", "--lux", "1234"});
    const QString address = first->path();
    QVERIFY(address.startsWith(u"tcp://127.0.0.1:"));
    const quint16 port = quint16(address.section(u':', -1).toUInt());
    QProcess watch;
    QString rows;
    QObject::connect(&watch, &QProcess::readyReadStandardOutput, this,
                     [&] { rows += QString::fromLocal8Bit(watch.readAllStandardOutput()); });
    watch.start(QStringLiteral(RX4418K_CLI_PATH),
                {"--port", address, "watch", "--period", "100", "--count", "120"});
    QTRY_VERIFY2(rows.count(QStringLiteral(" 1234 ok")) >= 3, qPrintable(rows));
    first.reset();
    std::unique_ptr<FullGateway> away;
    if (silent) {
        away = std::make_unique<FullGateway>(port);
        QVERIFY(away->listening());
    }
    // Long enough for attempts that fail, and for one that waits out the connect timeout.
    const qsizetype lostBefore = rows.count(QStringLiteral("port lost"));
    QTRY_VERIFY_WITH_TIMEOUT(rows.count(QStringLiteral("port lost")) >= lostBefore + 65, 15000);
    away.reset();
    SimProcess second({"--tcp", address.mid(6), "--lux", "999"});
    QCOMPARE(second.path(), address);
    QTRY_COMPARE_WITH_TIMEOUT(watch.state(), QProcess::NotRunning, 30000);
    rows += QString::fromLocal8Bit(watch.readAllStandardOutput());
    QVERIFY2(QRegularExpression(QStringLiteral("^(\\S+ 1234 ok\\n)+(\\S+ - port lost\\n)+"
                                               "(\\S+ 999 ok\\n)+$"))
                 .match(rows)
                 .hasMatch(),
             qPrintable(rows));
    const QString summary = QString::fromLocal8Bit(watch.readAllStandardError());
    const int lost = int(rows.count(QStringLiteral("port lost")));
    QVERIFY2(summary.contains(QStringLiteral("port lost %1").arg(lost)), qPrintable(summary));
    QVERIFY2(!summary.contains(QStringLiteral("stretched")), qPrintable(summary));
}

// The window polling through a gateway whose address stops answering: the polls go on as
// polls of a lost port, no box waits for a click, and polling comes back with the gateway.
void TestGateway::windowPollingGoesOnWhileAGatewayIsSilent() {
    auto first = std::make_unique<SimProcess>(QStringList{"--tcp", "127.0.0.1:0", "--lux", "1234"});
    const QString address = first->path();
    const quint16 port = quint16(address.section(u':', -1).toUInt());
    GatewayTool tool(address);
    tool.h.setText(window::names::kPeriodField, QStringLiteral("100"));
    tool.h.click(window::names::kPollButton);
    QTRY_COMPARE(tool.h.text(QStringLiteral("txtValue(0)")), QStringLiteral("1234"));
    first.reset();
    auto away = std::make_unique<FullGateway>(port);
    QVERIFY(away->listening());
    QTRY_VERIFY(tool.lightTip().contains(QStringLiteral("每秒重新打开一次")));
    // Until an attempt has waited out the connect timeout: the light says so, still as a lost
    // port, and no poll went out meanwhile.
    const qint64 sent = tool.h.text(QStringLiteral("lblCounter")).toLongLong();
    QTRY_VERIFY_WITH_TIMEOUT(tool.lightTip().contains(QStringLiteral("timed out after")), 15000);
    QVERIFY2(tool.h.messages.shown.isEmpty(), qPrintable(tool.h.messages.texts().join(u'\n')));
    QVERIFY2(tool.lightTip().contains(QStringLiteral("每秒重新打开一次")),
             qPrintable(tool.lightTip()));
    QCOMPARE(tool.h.text(QStringLiteral("lblCounter")).toLongLong(), sent);
    away.reset();
    SimProcess second({"--tcp", address.mid(6), "--lux", "999"});
    QCOMPARE(second.path(), address);
    QTRY_COMPARE_WITH_TIMEOUT(tool.h.text(QStringLiteral("txtValue(0)")), QStringLiteral("999"),
                              10000);
    QVERIFY(tool.h.timer2()->isActive());
    QVERIFY2(tool.h.messages.shown.isEmpty(), qPrintable(tool.h.messages.texts().join(u'\n')));
}

// Start-up returns before the connection is made; a query clicked at once waits for it and
// gets its answer, without a message.
void TestGateway::windowQueriesThroughAGateway() {
    SimProcess sensor({"--tcp", "127.0.0.1:0", "--lux", "1234"});
    QVERIFY(sensor.path().startsWith(u"tcp://"));
    GatewayTool tool(sensor.path());
    tool.h.click(window::names::kQueryButton);
    QTRY_COMPARE(tool.h.text(QStringLiteral("txtValue(0)")), QStringLiteral("1234"));
    QCOMPARE(tool.h.frontLamp(), QStringLiteral("green"));
    QVERIFY(tool.h.messages.shown.isEmpty());
    QCOMPARE(tool.h.text(window::names::kCommandBox), QStringLiteral("01 03 00 00 00 01 84 0A "));
    // The port list says what port 1 is.
    tool.h.window().showPortEntries(seriallink::portEntries(seriallink::kNamedPorts), 1, {});
    const QString tip = tool.h.window()
                            .control<QComboBox>(window::names::kPortList)
                            ->itemData(0, Qt::ToolTipRole)
                            .toString();
    QVERIFY2(tip.startsWith(sensor.path() + u'\n') && tip.contains(QStringLiteral("RTU over TCP")),
             qPrintable(tip));
}

// A connection slower than the reply time: the query clicked meanwhile waits for it, its
// reply time not running, and ends when the connection is given up, with that reason.
void TestGateway::windowQueryWaitsForTheConnection() {
    FullGateway full;
    testsupport::ScopedEnv port1("RX4418K_COM1", full.address().toLocal8Bit());
    seriallink::PortComponent comm;
    comm.tcp().setConnectTime(std::chrono::milliseconds(2500));
    testsupport::Harness h(comm);
    seriallink::writeCommSet(h.settingsPath(), 1, 9600);
    h.session.start();
    QVERIFY(comm.opening());
    QElapsedTimer clock;
    clock.start();
    h.click(window::names::kQueryButton);
    QTRY_COMPARE_WITH_TIMEOUT(h.messages.shown.size(), 1, 5000);
    QVERIFY2(clock.elapsed() >= 2000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(h.messages.texts()[0], forms::messages::kPortNotOpen + u'\n' + full.address() +
                                        QStringLiteral("：连接网关超时 (timed out after 2.5 s)"));
    QCOMPARE(h.frontLamp(), QStringLiteral("red"));
}

// Nothing listens: start-up keeps quiet but the light says which gateway and why; the query
// clicked while the connection was tried, and the one after, say it as for a missing device.
void TestGateway::windowTellsWhyTheGatewayDidNotOpen() {
    const QString address =
        QStringLiteral("tcp://127.0.0.1:%1").arg(testsupport::freeLoopbackPort());
    const QString why = address + QStringLiteral("：网关拒绝连接 (connection refused)");
    GatewayTool tool(address);
    tool.h.click(window::names::kQueryButton);
    QTRY_COMPARE(tool.h.messages.shown.size(), 1);
    QCOMPARE(tool.h.messages.texts()[0], forms::messages::kPortNotOpen + u'\n' + why);
    QCOMPARE(tool.h.frontLamp(), QStringLiteral("red"));
    tool.h.click(window::names::kQueryButton);
    QCOMPARE(tool.h.messages.shown.size(), 2);
    QCOMPARE(tool.h.messages.texts()[1], forms::messages::kPortNotOpen + u'\n' + why);

    GatewayTool quiet(address); // nothing clicked: the light alone tells
    QTRY_VERIFY2(quiet.lightTip().endsWith(QStringLiteral("串口未打开：") + why),
                 qPrintable(quiet.lightTip()));
    QVERIFY(quiet.h.messages.shown.isEmpty());
}

// The gateway goes away while polling: the light says the port is lost and is being opened
// again, no message waits for a click, and polling goes on when a gateway is back.
void TestGateway::windowPollingComesBackByItself() {
    auto first = std::make_unique<SimProcess>(QStringList{"--tcp", "127.0.0.1:0", "--lux", "1234"});
    const QString address = first->path();
    GatewayTool tool(address);
    tool.h.setText(window::names::kPeriodField, QStringLiteral("100"));
    tool.h.click(window::names::kPollButton);
    QTRY_COMPARE(tool.h.text(QStringLiteral("txtValue(0)")), QStringLiteral("1234"));
    first.reset();
    QTRY_VERIFY2(
        tool.lightTip().contains(QStringLiteral("通讯失败：串口设备已断开，每秒重新打开一次\n") +
                                 address + QStringLiteral("：")),
        qPrintable(tool.lightTip()));
    QCOMPARE(tool.h.frontLamp(), QStringLiteral("red"));
    // A retry that fails leaves the light saying so, not that the port did not open.
    QTRY_VERIFY2(tool.lightTip().contains(QStringLiteral("(connection refused)")),
                 qPrintable(tool.lightTip()));
    QVERIFY2(tool.lightTip().contains(QStringLiteral("每秒重新打开一次\n") + address),
             qPrintable(tool.lightTip()));
    SimProcess second({"--tcp", address.mid(6), "--lux", "999"});
    QCOMPARE(second.path(), address);
    QTRY_COMPARE_WITH_TIMEOUT(tool.h.text(QStringLiteral("txtValue(0)")), QStringLiteral("999"),
                              5000);
    QTRY_COMPARE(tool.h.frontLamp(), QStringLiteral("green"));
    QVERIFY(tool.h.timer2()->isActive());
    QVERIFY2(tool.h.messages.shown.isEmpty(), qPrintable(tool.h.messages.texts().join(u'\n')));
}

// A connection that drops is a device that went away; a query then says so, with the reason.
void TestGateway::windowDroppedConnectionIsALostDevice() {
    auto sensor =
        std::make_unique<SimProcess>(QStringList{"--tcp", "127.0.0.1:0", "--lux", "1234"});
    const QString address = sensor->path();
    GatewayTool tool(address);
    tool.h.click(window::names::kQueryButton);
    QTRY_COMPARE(tool.h.text(QStringLiteral("txtValue(0)")), QStringLiteral("1234"));
    QSignalSpy lost(&tool.comm, &seriallink::SerialComponent::deviceLost);
    sensor.reset();
    QTRY_VERIFY(!tool.comm.PortOpen().value_or(true));
    QCOMPARE(lost.size(), 1);
    tool.h.click(window::names::kQueryButton);
    QCOMPARE(tool.h.messages.texts(),
             QStringList{forms::messages::kPortNotOpen + u'\n' + address +
                         QStringLiteral("：网关连接已断开 (closed by the gateway)")});
    QCOMPARE(tool.h.frontLamp(), QStringLiteral("red"));
    QVERIFY2(tool.lightTip().endsWith(QStringLiteral("通讯失败：串口设备已断开\n") + address +
                                      QStringLiteral("：网关连接已断开 (closed by the gateway)")),
             qPrintable(tool.lightTip()));
}

// Retries only while wanted, once a second, until the device opens; then the receive set-up.
void TestGateway::reopeningRetriesOnceASecondWhileWanted() {
    testsupport::FakeSerialComponent comm;
    comm.existingPorts = {2}; // port 1 is unplugged
    bool wanted = false;
    int asked = 0;
    seriallink::Reopening reopening(comm, [&] {
        ++asked;
        return wanted;
    });
    QSignalSpy back(&reopening, &seriallink::Reopening::reopened);
    comm.deliver(QByteArray::fromHex("01")); // bytes are no loss
    QVERIFY(!reopening.lost());
    comm.loseDevice();
    QVERIFY(reopening.lost());
    QTRY_VERIFY(asked >= 2);
    QCOMPARE(count(comm.log(), QStringLiteral("PortOpen=true")), 0); // not polling: not tried

    wanted = true;
    QElapsedTimer clock;
    clock.start();
    QTRY_VERIFY_WITH_TIMEOUT(count(comm.log(), QStringLiteral("PortOpen=true")) >= 2, 3000);
    QVERIFY2(clock.elapsed() >= 900, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(reopening.lost());
    QCOMPARE(back.count(), 0);

    comm.existingPorts.insert(1); // plugged in again
    comm.clearLog();
    QSignalSpy opens(&comm, &seriallink::SerialComponent::opened);
    QTRY_COMPARE_WITH_TIMEOUT(back.count(), 1, 2000);
    QVERIFY(!reopening.lost());
    QVERIFY(comm.isOpen());
    // The open is said, so that the engine shows every byte until a request awaits its own.
    QVERIFY(testsupport::happensInOrder(comm.log(), {"PortOpen=true"}));
    QCOMPARE(opens.size(), 1);
}

// A port number may stand for another device by the time the lost one is back: reopening
// takes the device that was open, the port choice the one the number names now.
void TestGateway::serialReopenTakesTheDeviceThatWasOpen() {
    PtyPair first, second;
    testsupport::ScopedEnv port7("RX4418K_COM7", first.slavePath().toLocal8Bit());
    seriallink::QtSerialComponent comm;
    comm.setCommPort(7);
    comm.setSettings({9600});
    QVERIFY(comm.setPortOpen(true));
    testsupport::ScopedEnv renamed("RX4418K_COM7", second.slavePath().toLocal8Bit());
    comm.setPortOpen(false);
    QVERIFY(comm.reopen());
    QVERIFY(comm.setOutput("A"));
    QTRY_COMPARE(first.received(), QByteArray("A"));
    comm.setPortOpen(false);
    QVERIFY(comm.setPortOpen(true));
    QVERIFY(comm.setOutput("B"));
    QTRY_COMPARE(second.received(), QByteArray("B"));
    QCOMPARE(first.received(), QByteArray("A"));
}

QTEST_MAIN(TestGateway)
#include "tst_gateway.moc"
