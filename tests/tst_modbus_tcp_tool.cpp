// The tool through a Modbus TCP gateway (mbtcp://HOST[:PORT][/UNIT]): its address form, the
// commands against rx4418k-sim --modbus-tcp, the window's view of a reply, and a gateway
// scripted here whose replies are hostile in every way the MBAP header allows.
#include "codec/crc16.h"
#include "codec/mbap.h"
#include "harness.h"
#include "link/port_names.h"
#include "link/tcp_address.h"
#include "program_run.h"
#include "sim_process.h"
#include "window/control_names.h"
#include "window/line_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTableWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

#include <csignal>

using testsupport::GatewayTool;
using testsupport::SimProcess;

namespace {

template <typename T> T *named(QObject *parent, const char *name) {
    return parent->findChild<T *>(QLatin1String(name));
}

QByteArray hex(const char *text) {
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// One piece of a scripted reply: bytes written after a pause, or the connection closed.
struct Segment {
    int afterMs = 0;
    QByteArray bytes;
    bool close = false;
};
using Script = std::vector<Segment>;
// The reply to the n-th request (0 first) of a connection, given its ADU.
using Responder = std::function<Script(int n, const QByteArray &request)>;

// A Modbus TCP gateway of the test's own on a free loopback port: each client that connects
// is served as the kind of gateway says.
class LoopbackGateway : public QObject {
public:
    LoopbackGateway() {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *client = m_server.nextPendingConnection())
                serve(client);
        });
    }
    QString address() const {
        return QStringLiteral("mbtcp://127.0.0.1:%1").arg(m_server.serverPort());
    }

protected:
    virtual void serve(QTcpSocket *client) = 0;

private:
    QTcpServer m_server;
};

// A Modbus TCP gateway on the loopback that answers each request as its script says.
class ScriptedGateway : public LoopbackGateway {
public:
    explicit ScriptedGateway(Responder responder) : m_responder(std::move(responder)) {}
    std::vector<QByteArray> requests; // every request ADU, as it came
    std::vector<int> connectionOf;    // the connection each came on, 0 first

private:
    void serve(QTcpSocket *client) override {
        auto framer = std::make_shared<codec::AduFramer>();
        auto count = std::make_shared<int>(0);
        const int connection = m_connections++;
        QObject::connect(client, &QTcpSocket::readyRead, this, [=, this] {
            for (const auto &piece : framer->receive(client->readAll())) {
                requests.push_back(piece.bytes);
                connectionOf.push_back(connection);
                play(client, m_responder((*count)++, piece.bytes));
            }
        });
    }
    void play(QTcpSocket *client, const Script &script) {
        int at = 0;
        for (const Segment &segment : script) {
            at += segment.afterMs;
            QTimer::singleShot(at, client, [client, segment] {
                if (segment.close) {
                    client->disconnectFromHost();
                    return;
                }
                client->write(segment.bytes);
                client->flush();
            });
        }
    }

    Responder m_responder;
    int m_connections = 0;
};

// A Modbus TCP gateway on the loopback that queues what it is sent: once no request has come
// for a moment it answers all it holds, the last first, each reply with its own request's
// transaction id, and counts the most requests it held unanswered at once. One unit may never
// answer; another may have a reply of a transaction id never sent go before its own.
class QueueingGateway : public LoopbackGateway {
public:
    static constexpr std::uint16_t kForeignLux = 9999;

    QueueingGateway(int silentUnit, int foreignUnit)
        : m_silentUnit(silentUnit), m_foreignUnit(foreignUnit) {}
    // The lux of the sensor at a unit.
    static std::uint16_t luxOf(int unit) { return std::uint16_t(100 * unit); }
    int mostHeld = 0; // the most requests held unanswered at once, the silent unit's aside

private:
    void serve(QTcpSocket *client) override;
    void answer(QTcpSocket *client, std::vector<QByteArray> &held);

    int m_silentUnit, m_foreignUnit;
};

std::uint16_t transactionOf(const QByteArray &adu) {
    return codec::mbapHeader(adu)->transaction;
}
std::uint8_t unitOf(const QByteArray &adu) {
    return codec::mbapHeader(adu)->unit;
}

// A register read's reply PDU: function 3, the byte count, the values.
QByteArray readPdu(std::initializer_list<std::uint16_t> values) {
    QByteArray pdu;
    pdu.append(char(0x03));
    pdu.append(char(2 * values.size()));
    for (std::uint16_t value : values) {
        pdu.append(char(value >> 8));
        pdu.append(char(value & 0xFF));
    }
    return pdu;
}

// The reply a sensor of `lux` gives a read of register 0, behind a well-behaved gateway.
QByteArray luxReply(const QByteArray &request, std::uint16_t lux) {
    return codec::aduOf(transactionOf(request), unitOf(request), readPdu({lux}));
}

// The same reply with one header word replaced: 0 transaction, 1 protocol, 2 length.
QByteArray withWord(QByteArray adu, int word, std::uint16_t value) {
    adu[2 * word] = char(value >> 8);
    adu[2 * word + 1] = char(value & 0xFF);
    return adu;
}

Script now(const QByteArray &bytes) {
    return {{0, bytes, false}};
}

// The exception a gateway or sensor gives a register read, with the request's id and unit.
QByteArray exceptionReply(const QByteArray &request, std::uint8_t code) {
    return codec::exceptionAdu(transactionOf(request), unitOf(request), 0x03, code);
}

void QueueingGateway::serve(QTcpSocket *client) {
    auto framer = std::make_shared<codec::AduFramer>();
    auto held = std::make_shared<std::vector<QByteArray>>();
    auto quiet = new QTimer(client);
    quiet->setSingleShot(true);
    quiet->setInterval(25);
    QObject::connect(quiet, &QTimer::timeout, client, [=, this] { answer(client, *held); });
    QObject::connect(client, &QTcpSocket::readyRead, this, [=, this] {
        for (const auto &piece : framer->receive(client->readAll())) {
            if (unitOf(piece.bytes) == m_silentUnit)
                continue;
            held->push_back(piece.bytes);
            mostHeld = std::max(mostHeld, int(held->size()));
            quiet->start();
        }
    });
}

void QueueingGateway::answer(QTcpSocket *client, std::vector<QByteArray> &held) {
    QByteArray replies;
    for (auto request = held.rbegin(); request != held.rend(); ++request) {
        const int unit = unitOf(*request);
        if (unit == m_foreignUnit)
            replies += codec::aduOf(std::uint16_t(transactionOf(*request) + 0x7000),
                                    std::uint8_t(unit), readPdu({kForeignLux}));
        replies += luxReply(*request, luxOf(unit));
    }
    held.clear();
    client->write(replies);
    client->flush();
}

// A standard Modbus TCP server of another make, with sensors at units 1 (1234 lx) and 7
// (77 lx): started on a free loopback port, stopped by its PID.
class PeerServer {
public:
    explicit PeerServer(const QString &peer) {
        QString program;
        QStringList arguments{"1:1234", "7:77"};
        if (peer == u"libmodbus") {
#ifdef RX4418K_LIBMODBUS_SERVER
            program = QStringLiteral(RX4418K_LIBMODBUS_SERVER);
#endif
        } else if (QProcess::execute(kSystemPython, {"-c", "import pymodbus"}) == 0) {
            program = kSystemPython;
            arguments.prepend(QStringLiteral(RX4418K_PYMODBUS_SERVER));
        }
        if (program.isEmpty()) {
            m_why = peer + QStringLiteral(" is not installed (scripts/test installs it)");
            return;
        }
        m_process.start(program, arguments);
        QByteArray line;
        while (!line.contains('\n') && m_process.waitForReadyRead(10000))
            line += m_process.readAllStandardOutput();
        m_address = QString::fromLatin1(line).trimmed();
        if (!m_address.startsWith(u"mbtcp://127.0.0.1:"))
            m_why = peer + QStringLiteral(" did not start: ") +
                    QString::fromLocal8Bit(m_process.readAllStandardError());
    }
    ~PeerServer() {
        if (m_process.state() != QProcess::NotRunning) {
            ::kill(pid_t(m_process.processId()), SIGTERM);
            m_process.waitForFinished(5000);
        }
    }
    PeerServer(const PeerServer &) = delete;
    PeerServer &operator=(const PeerServer &) = delete;

    // Empty when it could not be started; why() says why.
    QString address() const {
        return m_why.isEmpty() ? m_address : QString();
    }
    QString why() const {
        return m_why;
    }

private:
    // pymodbus comes from Debian's python3-pymodbus, for the system's own interpreter.
    static inline const QString kSystemPython = QStringLiteral("/usr/bin/python3");
    QProcess m_process;
    QString m_address;
    QString m_why;
};

} // namespace

class TestModbusTcpTool : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void addresses_data();
    void addresses();
    void commandsThroughTheVirtualGateway_data();
    void commandsThroughTheVirtualGateway();
    void portsNameTheGateway();
    void hostileReplies_data();
    void hostileReplies();
    void aSilenceIsAdvisedAsTheGatewaysOwn_data();
    void aSilenceIsAdvisedAsTheGatewaysOwn();
    void aLateReplyIsNotTheNextOnes();
    void checkWaitsForTheGatewaysAnswer();
    void aDroppedConnectionComesBackWithItsIdsAfresh();
    void windowShowsTheReplyAsItsRtuFrame();
    void theLineViewScansEachUnitOnceAtTheLinesRate();
    void theAddressReadWhereAGatewayRefusesIt_data();
    void theAddressReadWhereAGatewayRefusesIt();
    void roundsAlongsideAsOneByOne_data();
    void roundsAlongsideAsOneByOne();
    void severalInFlightThroughAGatewayThatQueues_data();
    void severalInFlightThroughAGatewayThatQueues();
    void aLostConnectionEndsAllInFlight();
    void commandsThroughIndependentServers_data();
    void commandsThroughIndependentServers();
    void windowPollsThroughIndependentServers_data();
    void windowPollsThroughIndependentServers();

private:
    using Run = testsupport::ProgramRun;
    static Run cli(const QStringList &arguments, int timeoutMs = 15000) {
        return testsupport::runProgram(QStringLiteral(RX4418K_CLI_PATH), arguments, timeoutMs);
    }
};

void TestModbusTcpTool::addresses_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("modbusTcp");
    QTest::addColumn<QString>("host"); // empty: not a usable address
    QTest::addColumn<int>("port");
    QTest::addColumn<int>("unit"); // -1: each request's own station
    QTest::newRow("host and port")
        << "mbtcp://192.168.1.50:1502" << true << "192.168.1.50" << 1502 << -1;
    QTest::newRow("port 502 unless given")
        << "mbtcp://gw.example" << true << "gw.example" << 502 << -1;
    QTest::newRow("a unit") << "MBTCP://gw:502/5" << true << "gw" << 502 << 5;
    QTest::newRow("a unit, no port") << "mbtcp://gw/247" << true << "gw" << 502 << 247;
    QTest::newRow("unit 0") << "mbtcp://gw/0" << true << "gw" << 502 << 0;
    QTest::newRow("IPv6") << "mbtcp://[::1]:1502/3" << true << "::1" << 1502 << 3;
    QTest::newRow("IPv6 without a port") << "mbtcp://[fe80::1]" << true << "fe80::1" << 502 << -1;
    QTest::newRow("IPv6 without brackets") << "mbtcp://::1:502" << true << "" << 0 << -1;
    QTest::newRow("unit too high") << "mbtcp://gw/256" << true << "" << 0 << -1;
    QTest::newRow("unit not a number") << "mbtcp://gw/x" << true << "" << 0 << -1;
    QTest::newRow("empty unit") << "mbtcp://gw/" << true << "" << 0 << -1;
    QTest::newRow("port 0") << "mbtcp://gw:0" << true << "" << 0 << -1;
    QTest::newRow("port too high") << "mbtcp://gw:65536" << true << "" << 0 << -1;
    QTest::newRow("no host") << "mbtcp://:502" << true << "" << 0 << -1;
    QTest::newRow("RTU over TCP is not it") << "tcp://gw:502" << false << "" << 0 << -1;
}

void TestModbusTcpTool::addresses() {
    QFETCH(QString, name);
    QFETCH(bool, modbusTcp);
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(int, unit);
    QCOMPARE(seriallink::isModbusTcpAddress(name), modbusTcp);
    const auto address = seriallink::modbusTcpAddress(name);
    QCOMPARE(address.has_value(), !host.isEmpty());
    if (!address)
        return;
    QCOMPARE(address->target.host, host);
    QCOMPARE(int(address->target.port), port);
    QCOMPARE(address->unit ? int(*address->unit) : -1, unit);
}

// The same commands and answers as on the serial line; a station the gateway cannot reach is
// said in words, and nothing is printed as its value.
void TestModbusTcpTool::commandsThroughTheVirtualGateway_data() {
    QTest::addColumn<QString>("unit"); // appended to the address
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out"); // a pattern for all of standard output
    QTest::addColumn<QString>("err"); // a pattern standard error must hold
    QTest::newRow("read") << "" << QStringList{"read"} << 0 << "^1234\\n$"
                          << "";
    QTest::newRow("read --all")
        << "" << QStringList{"read", "--all"} << 0
        << "^lux 1234\\nscale 1\\.0000\\noffset 500\\nda4 700\\nda20 3500\\nrange 65535\\n$"
        << "";
    QTest::newRow("get") << "" << QStringList{"get", "da20"} << 0 << "^3500\\n$"
                         << "";
    QTest::newRow("set with read-back")
        << "" << QStringList{"set", "offset", "600"} << 0 << "^600\\n$"
        << "";
    QTest::newRow("another station")
        << "" << QStringList{"--station", "7", "read"} << 0 << "^77\\n$"
        << "";
    QTest::newRow("a station not there") << "" << QStringList{"--station", "5", "read"} << 1 << "^$"
                                         << "station 5 did not answer the gateway";
    QTest::newRow("the unit in the address") << "/7" << QStringList{"read"} << 0 << "^77\\n$"
                                             << "";
    // Every request would go to unit 7, its answers labelled with each station's number.
    for (const QStringList &several :
         {QStringList{"read", "--stations", "1,7"}, QStringList{"scan", "--stations", "1-8"},
          QStringList{"check", "--stations", "1"}})
        QTest::addRow("the unit in the address, %s", qPrintable(several.join(u' ')))
            << "/7" << several << 2 << "^$"
            << "the port sends every request to unit 7";
    QTest::newRow("watch --stations")
        << "" << QStringList{"watch", "--stations", "1,7", "--period", "100", "--count", "2"} << 0
        << "^(\\S+ (1 1234|7 77) ok\\n){4}$"
        << "";
    // The gateway's 0B for a station not there is that station's silence, in the summary too.
    QTest::newRow("watch --stations, one not there")
        << "" << QStringList{"--timeout", "400", "watch",   "--stations", "1,5",
                             "--period",  "100", "--count", "2"}
        << 1 << "^(\\S+ (1 1234 ok|5 - gateway target no answer)\\n){4}$"
        << "station 5: polls 2, good 0, no reply 2, checksum errors 0, exceptions 0, other "
           "failures 0,";
    // Every rate of the default list would probe the same units again, and a probe's 100 ms
    // would end before the gateway's 0B for a missing one: each unit once, at the line's rate.
    QTest::newRow("scan with the default rates")
        << "" << QStringList{"--timeout", "400", "scan", "--stations", "1-8"} << 0
        << "^baud 9600 station 1 lux 1234\\nbaud 9600 station 7 lux 77\\n$"
        << "";
}

void TestModbusTcpTool::commandsThroughTheVirtualGateway() {
    QFETCH(QString, unit);
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, out);
    QFETCH(QString, err);
    SimProcess gateway({"--modbus-tcp", "127.0.0.1:0", "--gateway-timeout", "200", "--sensor",
                        "1:lux=1234", "--sensor", "7:lux=77"});
    QVERIFY2(gateway.path().startsWith(u"mbtcp://127.0.0.1:"), qPrintable(gateway.path()));
    const Run result = cli(QStringList{"--port", gateway.path() + unit} + arguments);
    QVERIFY2(result.status == status, qPrintable(result.err));
    QVERIFY2(QRegularExpression(out).match(result.out).hasMatch(), qPrintable(result.out));
    QVERIFY2(result.err.contains(err), qPrintable(result.err));
}

void TestModbusTcpTool::portsNameTheGateway() {
    testsupport::ScopedEnv port3("RX4418K_COM3", "mbtcp://192.0.2.7/4");
    const Run ports = cli({"ports"});
    QCOMPARE(ports.status, 0);
    static const QRegularExpression row(
        QStringLiteral("^COM3\\s+mbtcp://192\\.0\\.2\\.7/4\\s+gateway, Modbus TCP"),
        QRegularExpression::MultilineOption);
    QVERIFY2(row.match(ports.out).hasMatch(), qPrintable(ports.out));
    const Run bad = cli({"--port", "mbtcp://gw:99999", "read"});
    QCOMPARE(bad.status, 2);
    QVERIFY2(bad.err.contains(QStringLiteral("bad gateway address")), qPrintable(bad.err));
}

// Each hostile reply to `read` is told for what it is, and none gives a value: the lux printed
// can only come from the one reply that is right.
void TestModbusTcpTool::hostileReplies_data() {
    QTest::addColumn<Responder>("responder");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err"); // what standard error must say
    const auto row = [](const char *name, Responder responder, int status, const char *out,
                        const char *err) {
        QTest::newRow(name) << responder << status << QString::fromUtf8(out)
                            << QString::fromUtf8(err);
    };
    row(
        "a good reply", [](int, const QByteArray &r) { return now(luxReply(r, 1234)); }, 0,
        "1234\n", "");
    row(
        "wrong transaction id",
        [](int, const QByteArray &r) {
            return now(withWord(luxReply(r, 9999), 0, transactionOf(r) + 100));
        },
        1, "", "transaction id");
    row(
        "wrong protocol id",
        [](int, const QByteArray &r) { return now(withWord(luxReply(r, 9999), 1, 1)); }, 1, "",
        "protocol id 1");
    row(
        "a byte count the length belies",
        [](int, const QByteArray &r) {
            QByteArray reply = luxReply(r, 9999);
            reply[8] = 4; // two registers named, one sent
            return now(reply);
        },
        1, "", "MBAP length");
    row(
        "a length longer than the bytes",
        [](int, const QByteArray &r) { return now(withWord(luxReply(r, 9999), 2, 6 + 2)); }, 1, "",
        "incomplete");
    row(
        "a length no ADU can have",
        [](int, const QByteArray &r) { return now(withWord(luxReply(r, 9999), 2, 0)); }, 1, "",
        "MBAP length");
    row(
        "another unit id",
        [](int, const QByteArray &r) {
            return now(codec::aduOf(transactionOf(r), 2, readPdu({9999})));
        },
        1, "", "another unit id, 2");
    row(
        "a reply split across segments",
        [](int, const QByteArray &r) {
            const QByteArray reply = luxReply(r, 1234);
            return Script{
                {0, reply.left(3), false}, {40, reply.mid(3, 5), false}, {40, reply.mid(8), false}};
        },
        0, "1234\n", "");
    row(
        "a foreign reply and the right one in one segment",
        [](int, const QByteArray &r) {
            return now(withWord(luxReply(r, 9999), 0, transactionOf(r) + 7) + luxReply(r, 1234));
        },
        0, "1234\n", "");
    row(
        "the right reply and a second of its id in one segment",
        [](int, const QByteArray &r) { return now(luxReply(r, 1234) + luxReply(r, 9999)); }, 0,
        "1234\n", "");
    row(
        "exception 0x0A", [](int, const QByteArray &r) { return now(exceptionReply(r, 0x0A)); }, 1,
        "", "the gateway could not reach station 1");
    row(
        "exception 0x0B", [](int, const QByteArray &r) { return now(exceptionReply(r, 0x0B)); }, 1,
        "", "station 1 did not answer the gateway");
    row(
        "the sensor's own exception",
        [](int, const QByteArray &r) { return now(exceptionReply(r, 0x02)); }, 1, "",
        "exception reply 02");
    row(
        "the connection closed mid-reply",
        [](int, const QByteArray &r) {
            return Script{{0, luxReply(r, 9999).left(9), false}, {40, {}, true}};
        },
        3, "", "closed by the gateway"); // the status of a port gone
}

void TestModbusTcpTool::hostileReplies() {
    QFETCH(Responder, responder);
    QFETCH(int, status);
    QFETCH(QString, out);
    QFETCH(QString, err);
    ScriptedGateway gateway(responder);
    const Run result = cli({"--port", gateway.address(), "--timeout", "500", "read"});
    QVERIFY2(result.status == status, qPrintable(result.err));
    QCOMPARE(result.out, out);
    QVERIFY2(result.err.contains(err), qPrintable(result.err));
    // What went out is the read of register 0 of station 1, as its own ADU.
    QVERIFY(!gateway.requests.empty());
    QCOMPARE(codec::pduOf(gateway.requests.front()), hex("03 0000 0001"));
    QCOMPARE(unitOf(gateway.requests.front()), std::uint8_t(1));
}

// The rate behind a gateway is its own setting, which --baud cannot change: after a station's
// silence, or the gateway's 0B for it, the advice names what can be wrong there instead.
void TestModbusTcpTool::aSilenceIsAdvisedAsTheGatewaysOwn_data() {
    QTest::addColumn<Responder>("responder");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("advice");
    const Responder silent = [](int, const QByteArray &) { return Script{}; };
    const Responder noAnswer = [](int, const QByteArray &r) {
        return now(exceptionReply(r, 0x0B));
    };
    const QString english = QStringLiteral(
        "\n  check the station (--station, the unit id the gateway passes on), the gateway's own "
        "serial settings (rate, parity) and its wait for a station against --timeout; rx4418k "
        "scan finds the stations behind the gateway\n");
    QTest::newRow("no reply") << silent << "en" << english;
    QTest::newRow("the gateway's 0B") << noAnswer << "en" << english;
    QTest::newRow("in Chinese")
        << noAnswer << "zh"
        << QStringLiteral("\n  请检查站号（--station，即网关转发的单元号）、网关自身的串口设置"
                          "（波特率、校验）及其等待站点回复的时间与 --timeout；rx4418k scan "
                          "可找出网关后的站点\n");
}

void TestModbusTcpTool::aSilenceIsAdvisedAsTheGatewaysOwn() {
    QFETCH(Responder, responder);
    QFETCH(QString, language);
    QFETCH(QString, advice);
    ScriptedGateway gateway(responder);
    const Run result =
        cli({"--port", gateway.address(), "--language", language, "--timeout", "300", "read"});
    QCOMPARE(result.status, 1);
    QVERIFY2(result.err.endsWith(advice), qPrintable(result.err));
    QVERIFY2(!result.err.contains(QStringLiteral("--baud")), qPrintable(result.err));
}

// A reply that comes after its request's time, while the next request waits, is known by its
// transaction id: shown as late, and the next request ends with its own reply only.
void TestModbusTcpTool::aLateReplyIsNotTheNextOnes() {
    ScriptedGateway gateway([](int n, const QByteArray &r) {
        if (n == 0)
            return Script{{700, luxReply(r, 9999), false}};
        return Script{{n == 1 ? 400 : 0, luxReply(r, 1234), false}};
    });
    const Run result = cli({"--port", gateway.address(), "--timeout", "500", "watch", "--period",
                            "100", "--count", "3"});
    QVERIFY2(!result.out.contains(QStringLiteral("9999")), qPrintable(result.out));
    const QStringList rows = result.out.split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(rows.size(), 3);
    QVERIFY2(!rows[0].contains(QStringLiteral(" ok")), qPrintable(result.out));
    QVERIFY2(rows[1].endsWith(QStringLiteral(" 1234 ok")), qPrintable(result.out));
    QVERIFY2(rows[2].endsWith(QStringLiteral(" 1234 ok")), qPrintable(result.out));
    // The ids count up on the connection.
    QCOMPARE(gateway.requests.size(), std::size_t(3));
    for (std::size_t i = 0; i < 3; ++i)
        QCOMPARE(transactionOf(gateway.requests[i]), std::uint16_t(i + 1));
}

// check looks at every station it was not given: through a gateway each look waits for the
// gateway's own answer (a reply, or its 0B), as a slow line behind it may take longer than a
// serial line's wire time. Unit 7 answers after 80 ms, the rest at once.
void TestModbusTcpTool::checkWaitsForTheGatewaysAnswer() {
    ScriptedGateway gateway([](int, const QByteArray &r) {
        if (unitOf(r) == 1)
            return now(luxReply(r, 1234));
        if (unitOf(r) == 7)
            return Script{{80, luxReply(r, 77), false}};
        return now(exceptionReply(r, 0x0B));
    });
    const Run result = cli({"--port", gateway.address(), "check", "--stations", "1"}, 60000);
    QVERIFY2(result.out.contains(QStringLiteral("station 7  lux 77  answers, not expected")),
             qPrintable(result.out + result.err));
    QVERIFY2(result.out.contains(QStringLiteral("1 not expected")), qPrintable(result.out));
}

// A gateway that drops the connection is a lost port: watch opens it again by itself, and the
// new connection's transaction ids count from 1 again, as the gateway's do.
void TestModbusTcpTool::aDroppedConnectionComesBackWithItsIdsAfresh() {
    auto dropped = std::make_shared<bool>(false);
    ScriptedGateway gateway([dropped](int n, const QByteArray &r) {
        if (n == 1 && !std::exchange(*dropped, true)) // answered, then the line drops, once
            return Script{{0, luxReply(r, 1234), false}, {20, {}, true}};
        return now(luxReply(r, 1234));
    });
    const Run result = cli({"--port", gateway.address(), "--timeout", "500", "watch", "--period",
                            "100", "--count", "25"});
    QVERIFY2(result.out.contains(QStringLiteral(" port lost\n")), qPrintable(result.out));
    QVERIFY2(result.out.endsWith(QStringLiteral(" 1234 ok\n")), qPrintable(result.out));
    QVERIFY2(gateway.connectionOf.back() >= 1, qPrintable(result.out));
    for (std::size_t i = 0; i < gateway.requests.size(); ++i) {
        const auto first = std::find(gateway.connectionOf.begin(), gateway.connectionOf.end(),
                                     gateway.connectionOf[i]);
        const auto onItsConnection = std::size_t(first - gateway.connectionOf.begin());
        QCOMPARE(transactionOf(gateway.requests[i]), std::uint16_t(i - onItsConnection + 1));
    }
}

// The send box shows the RTU frame the request would be; the receive box the reply as its RTU
// frame would read, with the MBAP header in its tooltip.
void TestModbusTcpTool::windowShowsTheReplyAsItsRtuFrame() {
    SimProcess gateway({"--modbus-tcp", "127.0.0.1:0", "--lux", "1234"});
    QVERIFY(gateway.path().startsWith(u"mbtcp://"));
    GatewayTool tool(gateway.path());
    tool.h.click(window::names::kQueryButton);
    QTRY_COMPARE(tool.h.text(QStringLiteral("txtValue(0)")), QStringLiteral("1234"));
    QCOMPARE(tool.h.frontLamp(), QStringLiteral("green"));
    QCOMPARE(tool.h.text(window::names::kCommandBox), QStringLiteral("01 03 00 00 00 01 84 0A "));
    const QByteArray reply = codec::withChecksum(hex("01 03 02 04D2"));
    QString box = tool.h.window()
                      .control<QPlainTextEdit>(window::names::kReceiveBox)
                      ->toPlainText()
                      .simplified();
    QCOMPARE(box.remove(u' '), QString::fromLatin1(reply.toHex().toUpper()));
    const QString tip =
        tool.h.window().control<QPlainTextEdit>(window::names::kReceiveBox)->toolTip();
    QVERIFY2(tip.contains(QStringLiteral("事务号 1")) && tip.contains(QStringLiteral("单元号 1")),
             qPrintable(tip));
    tool.h.window().showPortEntries(seriallink::portEntries(seriallink::kNamedPorts), 1, {});
    const QString portTip = tool.h.window()
                                .control<QComboBox>(window::names::kPortList)
                                ->itemData(0, Qt::ToolTipRole)
                                .toString();
    QVERIFY2(portTip.contains(QStringLiteral("Modbus TCP")), qPrintable(portTip));
}

// The line view through a gateway, as the command line's scan: one pass at the line's rate
// (the gateway's, which every other rate would only repeat), each probe waiting long enough
// for the gateway's 0B for a missing station; then the stations found polled without a
// failure.
void TestModbusTcpTool::theLineViewScansEachUnitOnceAtTheLinesRate() {
    SimProcess gateway({"--modbus-tcp", "127.0.0.1:0", "--gateway-timeout", "200", "--sensor",
                        "1:lux=1234", "--sensor", "7:lux=77"});
    QVERIFY(gateway.path().startsWith(u"mbtcp://"));
    GatewayTool tool(gateway.path());
    QTRY_VERIFY(tool.h.state().PortReady);
    tool.h.session.line().showLineWindow();
    window::LineWindow *view = tool.h.session.line().lineWindow();
    QVERIFY(view);
    auto *allRates = named<QCheckBox>(view, "allRates");
    QTRY_VERIFY(!allRates->isEnabled());
    allRates->setChecked(true); // as left from a serial line: it makes no difference here
    named<QSpinBox>(view, "firstStation")->setValue(1);
    named<QSpinBox>(view, "lastStation")->setValue(8);
    QTest::mouseClick(named<QPushButton>(view, "scanButton"), Qt::LeftButton);
    auto *progress = named<QProgressBar>(view, "scanProgress");
    QTRY_COMPARE_WITH_TIMEOUT(progress->value(), 9, 20000);
    QCOMPARE(progress->maximum(), 9); // eight stations and the address read, once
    auto *table = named<QTableWidget>(view, "stationTable");
    QTRY_COMPARE(table->rowCount(), 2);
    const auto cell = [table](int row, int column) {
        const QTableWidgetItem *item = table->item(row, column);
        return item ? item->text() : QString();
    };
    for (int row = 0; row < 2; ++row) {
        QCOMPARE(cell(row, window::LineWindow::StationColumn), row ? "7" : "1");
        QCOMPARE(cell(row, window::LineWindow::RateColumn), "9600");
        QTRY_VERIFY(cell(row, window::LineWindow::GoodColumn).toInt() >= 3);
        QCOMPARE(cell(row, window::LineWindow::FailedColumn), "0");
    }
    QCOMPARE(cell(1, window::LineWindow::LuxColumn), "77");
}

// The sensor's address read is no standard Modbus request: it goes out as its PDU to unit 0xFA,
// and a gateway's exception to it says that the gateway does not pass it on.
void TestModbusTcpTool::theAddressReadWhereAGatewayRefusesIt_data() {
    QTest::addColumn<QString>("peer"); // empty: the scripted gateway, with this exception
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("err");
    QTest::newRow("an unknown function") << "" << 0x01 << "exception 01 from the gateway";
    QTest::newRow("no station 0xFA") << "" << 0x0B << "exception 0B from the gateway";
    QTest::newRow("libmodbus") << "libmodbus" << 0 << "does not pass on the address read";
}

void TestModbusTcpTool::theAddressReadWhereAGatewayRefusesIt() {
    QFETCH(QString, peer);
    QFETCH(int, code);
    QFETCH(QString, err);
    std::unique_ptr<ScriptedGateway> scripted;
    std::unique_ptr<PeerServer> server;
    QString address;
    if (peer.isEmpty()) {
        scripted = std::make_unique<ScriptedGateway>([code](int, const QByteArray &r) {
            return now(codec::exceptionAdu(transactionOf(r), unitOf(r), 0x25, std::uint8_t(code)));
        });
        address = scripted->address();
    } else {
        server = std::make_unique<PeerServer>(peer);
        if (server->address().isEmpty())
            QSKIP(qPrintable(server->why()));
        address = server->address();
    }
    const Run result = cli({"--port", address, "--timeout", "500", "address"});
    QCOMPARE(result.status, 1);
    QCOMPARE(result.out, QString());
    QVERIFY2(result.err.contains(err) &&
                 result.err.contains(QStringLiteral("does not pass on the address read")),
             qPrintable(result.err));
    if (scripted) {
        QCOMPARE(unitOf(scripted->requests.front()), std::uint8_t(0xFA));
        QCOMPARE(codec::pduOf(scripted->requests.front()).left(1), hex("25"));
    }
}

// Through the virtual gateway, which queues what it is sent: a round with four requests in
// flight gives the same rows, in the same order, as one with one.
void TestModbusTcpTool::roundsAlongsideAsOneByOne_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("eight"); // what is said of station 8
    QTest::newRow("read --stations") << QStringList{"read", "--stations", "1-8"} << "8 88 ok";
    QTest::newRow("watch --stations")
        << QStringList{"watch", "--stations", "8,1-7", "--period", "100", "--count", "2"}
        << "8 88 ok";
    QTest::newRow("scan") << QStringList{"scan", "--stations", "1-9"} << "station 8 lux 88";
}

void TestModbusTcpTool::roundsAlongsideAsOneByOne() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, eight);
    QStringList sensors{"--modbus-tcp", "127.0.0.1:0", "--gateway-timeout", "200"};
    for (int unit : {1, 2, 3, 4, 5, 6, 8}) // 7 is missing: the gateway answers 0B for it
        sensors << QStringLiteral("--sensor")
                << QStringLiteral("%1:lux=%2").arg(unit).arg(unit * 11);
    SimProcess gateway(sensors);
    QVERIFY2(gateway.path().startsWith(u"mbtcp://127.0.0.1:"), qPrintable(gateway.path()));
    // Each queued request may wait for the 0B before it: a reply time for all of them.
    const auto run = [&](const char *inFlight) {
        return cli(
            QStringList{"--port", gateway.path(), "--timeout", "3000", "--in-flight", inFlight} +
            arguments);
    };
    const Run one = run("1");
    const Run four = run("4");
    const QRegularExpression time(QStringLiteral("^\\S+ "), QRegularExpression::MultilineOption);
    QCOMPARE(four.status, one.status);
    QVERIFY2(QString(one.out).remove(time).contains(eight), qPrintable(one.out));
    QCOMPARE(QString(four.out).remove(time), QString(one.out).remove(time));
}

// A gateway that queues, answering out of order: each reply is matched to its request by its
// transaction id, never more are in flight than asked, a reply of a foreign id is not
// decoded, and a unit that never answers times out alone.
void TestModbusTcpTool::severalInFlightThroughAGatewayThatQueues_data() {
    QTest::addColumn<int>("inFlight");
    QTest::addColumn<int>("stations"); // 1 to this
    QTest::addColumn<int>("silent");   // a unit that never answers
    QTest::addColumn<int>("foreign");  // a unit whose reply comes after one of a foreign id
    QTest::newRow("2 at once") << 2 << 6 << 0 << 0;
    QTest::newRow("4 at once") << 4 << 9 << 0 << 0;
    QTest::newRow("16 at once, of 20") << 16 << 20 << 0 << 0;
    QTest::newRow("a unit that never answers") << 4 << 8 << 3 << 0;
    QTest::newRow("a foreign id before the reply") << 4 << 8 << 0 << 4;
}

void TestModbusTcpTool::severalInFlightThroughAGatewayThatQueues() {
    QFETCH(int, inFlight);
    QFETCH(int, stations);
    QFETCH(int, silent);
    QFETCH(int, foreign);
    QueueingGateway gateway(silent, foreign);
    const Run result = cli({"--port", gateway.address(), "--timeout", "2000", "--in-flight",
                            QString::number(inFlight), "read", "--stations",
                            QStringLiteral("1-%1").arg(stations)});
    QCOMPARE(result.status, silent ? 1 : 0);
    const QStringList rows = result.out.split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(rows.size(), stations);
    for (int station = 1; station <= stations; ++station) {
        const QString row =
            station == silent
                ? QStringLiteral(" %1 - no reply").arg(station)
                : QStringLiteral(" %1 %2 ok").arg(station).arg(QueueingGateway::luxOf(station));
        QVERIFY2(rows[station - 1].endsWith(row), qPrintable(result.out));
    }
    QVERIFY2(!result.out.contains(QString::number(QueueingGateway::kForeignLux)),
             qPrintable(result.out));
    QVERIFY2(gateway.mostHeld <= inFlight, qPrintable(QString::number(gateway.mostHeld)));
    QVERIFY2(gateway.mostHeld >= 2, qPrintable(QString::number(gateway.mostHeld)));
}

// The gateway closes the connection while four requests wait: each ends as the port lost, at
// once, and the error is said once.
void TestModbusTcpTool::aLostConnectionEndsAllInFlight() {
    ScriptedGateway gateway([](int n, const QByteArray &) {
        return n == 3 ? Script{{0, {}, true}} : Script{}; // once all four are in
    });
    const Run result = cli({"--port", gateway.address(), "--timeout", "5000", "--in-flight", "4",
                            "read", "--stations", "1-6"});
    QCOMPARE(result.status, 3);
    const QStringList rows = result.out.split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(rows.size(), 4);
    for (int station = 1; station <= 4; ++station)
        QVERIFY2(rows[station - 1].endsWith(QStringLiteral(" %1 - port lost").arg(station)),
                 qPrintable(result.out));
    QCOMPARE(result.err.count(QStringLiteral("rx4418k:")), 1);
    QCOMPARE(gateway.requests.size(), std::size_t(4));
}

// The commands through standard Modbus TCP servers that hold the sensor's registers: what
// they answer is what the sensor would, and the set's read-back sees the write.
void TestModbusTcpTool::commandsThroughIndependentServers_data() {
    QTest::addColumn<QString>("peer");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("out"); // a pattern for all of standard output
    const QList<std::tuple<const char *, QStringList, const char *>> commands{
        {"read", {"read"}, "^1234\\n$"},
        {"read --all",
         {"read", "--all"},
         "^lux 1234\\nscale 1\\.0000\\noffset 500\\nda4 700\\nda20 3500\\nrange 65535\\n$"},
        {"get", {"get", "da4"}, "^700\\n$"},
        {"set with read-back", {"set", "da20", "3600"}, "^3600\\n$"},
        {"read at unit 7", {"--station", "7", "read"}, "^77\\n$"},
        {"read --stations", {"read", "--stations", "1,7"}, "^\\S+ 1 1234 ok\\n\\S+ 7 77 ok\\n$"},
        {"watch --stations",
         {"watch", "--stations", "1,7", "--period", "100", "--count", "3"},
         "^(\\S+ 1 1234 ok\\n\\S+ 7 77 ok\\n){3}$"},
        // Unit ids one by one through the one connection; the rate is the gateway's own.
        {"scan",
         {"scan", "--bauds", "9600", "--stations", "1-8"},
         "^baud 9600 station 1 lux 1234\\nbaud 9600 station 7 lux 77\\n$"},
        // Requests sent before the replies to those before them: the server reads them one
        // after another from its socket.
        {"read --stations, 2 in flight",
         {"--in-flight", "2", "read", "--stations", "1,7"},
         "^\\S+ 1 1234 ok\\n\\S+ 7 77 ok\\n$"},
        {"watch --stations, 2 in flight",
         {"--in-flight", "2", "watch", "--stations", "7,1", "--period", "100", "--count", "3"},
         "^(\\S+ 7 77 ok\\n\\S+ 1 1234 ok\\n){3}$"},
    };
    for (const char *peer : {"libmodbus", "pymodbus"})
        for (const auto &[name, arguments, out] : commands)
            QTest::addRow("%s, %s", peer, name) << peer << arguments << out;
    // Units 2 to 6 are not there: libmodbus answers each with 0B and goes on to the requests
    // queued behind; pymodbus drops them together with whatever came in the same segment, as
    // a gateway that does not queue would.
    QTest::newRow("libmodbus, scan, 4 in flight")
        << "libmodbus" << QStringList{"--in-flight", "4", "scan", "--stations", "1-8"}
        << "^baud 9600 station 1 lux 1234\\nbaud 9600 station 7 lux 77\\n$";
}

void TestModbusTcpTool::commandsThroughIndependentServers() {
    QFETCH(QString, peer);
    QFETCH(QStringList, arguments);
    QFETCH(QString, out);
    PeerServer server(peer);
    if (server.address().isEmpty())
        QSKIP(qPrintable(server.why()));
    const Run result = cli(QStringList{"--port", server.address()} + arguments);
    QVERIFY2(result.status == 0, qPrintable(result.err));
    QVERIFY2(QRegularExpression(out).match(result.out).hasMatch(), qPrintable(result.out));
}

void TestModbusTcpTool::windowPollsThroughIndependentServers_data() {
    QTest::addColumn<QString>("peer");
    QTest::newRow("libmodbus") << "libmodbus";
    QTest::newRow("pymodbus") << "pymodbus";
}

// The window's polling through one connection: every poll answered, the light green.
void TestModbusTcpTool::windowPollsThroughIndependentServers() {
    QFETCH(QString, peer);
    PeerServer server(peer);
    if (server.address().isEmpty())
        QSKIP(qPrintable(server.why()));
    GatewayTool tool(server.address());
    tool.h.setText(window::names::kPeriodField, QStringLiteral("100"));
    tool.h.click(window::names::kPollButton);
    QTRY_VERIFY(tool.h.text(window::names::kPollCounter).toInt() >= 5);
    tool.h.click(window::names::kPollButton);
    QCOMPARE(tool.h.text(QStringLiteral("txtValue(0)")), QStringLiteral("1234"));
    // The poll in flight when it stopped ends too.
    QTRY_COMPARE(tool.h.frontLamp(), QStringLiteral("green"));
    QVERIFY2(tool.h.messages.shown.isEmpty(), qPrintable(tool.h.messages.texts().join(u'\n')));
}

QTEST_MAIN(TestModbusTcpTool)
#include "tst_modbus_tcp_tool.moc"
