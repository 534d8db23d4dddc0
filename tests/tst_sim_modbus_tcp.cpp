// rx4418k-sim --modbus-tcp as independent Modbus TCP masters see it: libmodbus's TCP client,
// mbpoll -m tcp, and ADUs written by hand where a master cannot send them (the sensor's own
// requests, several in one segment, a stream that is not Modbus TCP).
#include "codec/mbap.h"
#include "sim_process.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTest>
#include <cerrno>
#include <modbus.h>
#include <vector>

using testsupport::SimProcess;

namespace {

// Short enough that a missing station's 0x0B comes long before any master's own timeout, long
// enough that a sensor on a busy machine still answers within it.
constexpr int kGatewayTimeoutMs = 1000;
constexpr int kMasterTimeoutMs = 3000;

QStringList gatewayArguments(QStringList arguments) {
    return QStringList{"--modbus-tcp", "127.0.0.1:0", "--gateway-timeout",
                       QString::number(kGatewayTimeoutMs)} +
           arguments;
}

int portOf(const QString &path) {
    return path.startsWith(u"mbtcp://127.0.0.1:") ? path.section(u':', -1).toInt() : 0;
}

QByteArray hex(const char *text) {
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

QString hexText(const QByteArray &bytes) {
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}

// libmodbus's TCP client on the gateway.
class TcpMaster {
public:
    explicit TcpMaster(int port) : m_ctx(modbus_new_tcp("127.0.0.1", port)) {
        if (m_ctx && modbus_connect(m_ctx) != 0) {
            modbus_free(m_ctx);
            m_ctx = nullptr;
        }
        if (m_ctx)
            // libmodbus takes whole seconds and the microseconds below one.
            modbus_set_response_timeout(m_ctx, kMasterTimeoutMs / 1000,
                                        kMasterTimeoutMs % 1000 * 1000);
    }
    ~TcpMaster() {
        if (m_ctx) {
            modbus_close(m_ctx);
            modbus_free(m_ctx);
        }
    }
    bool isOpen() const { return m_ctx != nullptr; }

    // The registers read, or the failure as libmodbus tells it.
    QString read(int unit, int start, int count) {
        modbus_set_slave(m_ctx, unit);
        std::vector<uint16_t> values(std::size_t(count), 0);
        if (modbus_read_registers(m_ctx, start, count, values.data()) != count)
            return failure();
        QStringList texts;
        for (uint16_t value : values)
            texts << QString::number(value);
        return texts.join(u' ');
    }
    QString write(int unit, int address, int value) {
        modbus_set_slave(m_ctx, unit);
        return modbus_write_register(m_ctx, address, uint16_t(value)) == 1 ? QStringLiteral("ok")
                                                                           : failure();
    }

private:
    static QString failure() {
        switch (errno) {
        case EMBXGTAR:
            return QStringLiteral("exception 0B");
        case EMBXGPATH:
            return QStringLiteral("exception 0A");
        case EMBXILADD:
            return QStringLiteral("exception 02");
        case ETIMEDOUT:
            return QStringLiteral("timed out");
        default:
            return QStringLiteral("failed: ") + QString::fromLocal8Bit(modbus_strerror(errno));
        }
    }

    modbus_t *m_ctx;
};

// A client that writes ADUs as bytes and collects what comes back.
class RawClient {
public:
    explicit RawClient(int port) {
        m_socket.connectToHost(QStringLiteral("127.0.0.1"), quint16(port));
        m_socket.waitForConnected(2000);
    }
    bool isOpen() const { return m_socket.state() == QAbstractSocket::ConnectedState; }
    void send(const QByteArray &bytes) {
        m_socket.write(bytes);
        m_socket.flush();
    }
    // The ADUs that came within the time, as the framer cuts them; stops at `count`.
    QStringList replies(int count, int withinMs = kMasterTimeoutMs) {
        QDeadlineTimer deadline(withinMs);
        while (int(m_adus.size()) < count && !deadline.hasExpired() && isOpen()) {
            if (m_socket.bytesAvailable() == 0)
                m_socket.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())));
            for (const codec::AduFramer::Piece &piece : m_framer.receive(m_socket.readAll()))
                m_adus << (piece.junk ? QStringLiteral("junk ") : QString()) + hexText(piece.bytes);
        }
        return m_adus;
    }
    // True when the gateway closed the connection within the time.
    bool closedByPeer(int withinMs) {
        QDeadlineTimer deadline(withinMs);
        while (isOpen() && !deadline.hasExpired())
            m_socket.waitForReadyRead(50);
        return !isOpen();
    }

private:
    QTcpSocket m_socket;
    codec::AduFramer m_framer;
    QStringList m_adus;
};

struct MbpollRun {
    int status = -1;
    QString out;
};

// mbpoll's options, then the host, then the values it writes, if any.
MbpollRun mbpoll(int port, const QStringList &arguments, const QStringList &values = {}) {
    QProcess process;
    process.start(QStandardPaths::findExecutable(QStringLiteral("mbpoll")),
                  QStringList{"-m", "tcp", "-p", QString::number(port), "-0", "-1", "-o", "2"} +
                      arguments + QStringList{"127.0.0.1"} + values);
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    return {process.exitCode(), QString::fromLocal8Bit(process.readAllStandardOutput() +
                                                       process.readAllStandardError())};
}

} // namespace

class TestSimModbusTcp : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void libmodbusReadsAndWrites_data();
    void libmodbusReadsAndWrites();
    void badReplyOnTheLineIsNoAnswer();
    void mbpollReadsAndWrites();
    void sensorsOwnRequestsGoThrough();
    void requestsInOneSegmentAnsweredInOrder();
    void lateReplyIsNotTheNextOnes();
    void severalClientsShareTheLine();
    void streamThatIsNotModbusTcp();
};

// Each master step and what it gives, on one sensor and on a timed bus of two.
void TestSimModbusTcp::libmodbusReadsAndWrites_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("steps"); // "read UNIT START COUNT", "write UNIT REG VALUE"
    QTest::addColumn<QStringList>("results");
    const QStringList steps = {"read 1 0 6",         "write 1 2562 600", "read 1 2 1",
                               "read 1 0 1",         "read 9 0 1",       "read 1 6 1",
                               "write 1 2561 20000", "read 1 0 2"};
    const QStringList results = {"1234 10000 500 700 3500 65535",
                                 "ok",
                                 "600",
                                 "1334",         // the offset's 100 above 500 on the lux register
                                 "exception 0B", // no station 9 behind the gateway
                                 "exception 02", // the sensor's own exception goes through
                                 "ok",
                                 "2568 20000"};
    QTest::newRow("one sensor") << QStringList{"--lux", "1234"} << steps << results;
    QTest::newRow("timed bus of two")
        << QStringList{"--line", "--sensor", "1:lux=1234", "--sensor", "2:lux=77"}
        << steps + QStringList{"read 2 0 1", "read 2 3 2"}
        << results + QStringList{"77", "700 3500"};
}

void TestSimModbusTcp::libmodbusReadsAndWrites() {
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, steps);
    QFETCH(QStringList, results);
    SimProcess sim(gatewayArguments(arguments));
    QVERIFY2(portOf(sim.path()) > 0, qPrintable(sim.path()));
    TcpMaster master(portOf(sim.path()));
    QVERIFY(master.isOpen());
    for (qsizetype i = 0; i < steps.size(); ++i) {
        const QStringList words = steps[i].split(u' ');
        const int unit = words[1].toInt(), a = words[2].toInt(), b = words[3].toInt();
        const QString result =
            words[0] == u"read" ? master.read(unit, a, b) : master.write(unit, a, b);
        QVERIFY2(result == results[i], qPrintable(steps[i] + QStringLiteral(": ") + result));
    }
}

// The gateway checks the line's checksum: a reply that fails it is no reply, and the client
// gets 0x0B, never the bytes.
void TestSimModbusTcp::badReplyOnTheLineIsNoAnswer() {
    SimProcess sim(gatewayArguments({"--lux", "1234", "--corrupt", "100", "--seed", "3"}));
    TcpMaster master(portOf(sim.path()));
    QVERIFY(master.isOpen());
    for (int i = 0; i < 3; ++i)
        QCOMPARE(master.read(1, 0, 1), QStringLiteral("exception 0B"));
}

void TestSimModbusTcp::mbpollReadsAndWrites() {
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("mbpoll")).isEmpty(),
             "mbpoll is missing: scripts/test installs it");
    SimProcess sim(gatewayArguments({"--line", "--sensor", "1:lux=1234", "--sensor", "3:lux=9"}));
    const int port = portOf(sim.path());
    QVERIFY(port > 0);
    MbpollRun run = mbpoll(port, {"-a", "1", "-t", "4", "-r", "0", "-c", "6"});
    QCOMPARE(run.status, 0);
    for (const char *line : {"[0]: \t1234", "[1]: \t10000", "[2]: \t500", "[5]: \t65535"})
        QVERIFY2(run.out.contains(QString::fromUtf8(line)), qPrintable(run.out));
    run = mbpoll(port, {"-a", "3", "-t", "4", "-r", "2562"}, {"700"});
    QCOMPARE(run.status, 0);
    QVERIFY2(run.out.contains(u"Written 1 references"), qPrintable(run.out));
    run = mbpoll(port, {"-a", "3", "-t", "4", "-r", "0", "-c", "3"});
    QCOMPARE(run.status, 0);
    QVERIFY2(run.out.contains(u"[0]: \t209") && run.out.contains(u"[2]: \t700"),
             qPrintable(run.out));
    run = mbpoll(port, {"-a", "2", "-t", "4", "-r", "0", "-c", "1"});
    QCOMPARE(run.status, 1);
    QVERIFY2(run.out.contains(u"Target device failed to respond"), qPrintable(run.out));
}

// The address read to station 0xFA with function 0x25, and the address change answered from the
// new address: their PDUs both ways, under the request's transaction id and unit id.
void TestSimModbusTcp::sensorsOwnRequestsGoThrough() {
    SimProcess sim(gatewayArguments({"--line", "--address", "4", "--lux", "1234"}));
    RawClient client(portOf(sim.path()));
    QVERIFY(client.isOpen());
    client.send(hex("0A01 0000 0006 FA 25 0200 0001"));
    QCOMPARE(client.replies(1), QStringList{"0A 01 00 00 00 04 FA 25 01 04"});
    client.send(hex("0A02 0000 0006 04 06 0B00 0007"));
    QCOMPARE(client.replies(2).value(1), QStringLiteral("0A 02 00 00 00 04 04 06 01 07"));
    client.send(hex("0A03 0000 0006 07 03 0000 0001"));
    QCOMPARE(client.replies(3).value(2), QStringLiteral("0A 03 00 00 00 05 07 03 02 04 D2"));
    client.send(hex("0A04 0000 0006 04 03 0000 0001"));
    QCOMPARE(client.replies(4).value(3), QStringLiteral("0A 04 00 00 00 03 04 83 0B"));
}

// Requests written together are taken one at a time, in order, each answered under its own
// transaction id, a missing station's 0x0B among them; a broadcast gets no reply.
void TestSimModbusTcp::requestsInOneSegmentAnsweredInOrder() {
    SimProcess sim(gatewayArguments({"--line", "--sensor", "1:lux=11", "--sensor", "2:lux=22"}));
    RawClient client(portOf(sim.path()));
    QVERIFY(client.isOpen());
    client.send(hex("0101 0000 0006 01 03 0000 0001"
                    "0102 0000 0006 09 03 0000 0001"
                    "0103 0000 0006 00 06 0A02 0258"
                    "0104 0000 0006 02 03 0000 0001"
                    "0105 0000 0006 01 03 0000 0001"));
    const QStringList expected = {"01 01 00 00 00 05 01 03 02 00 0B", "01 02 00 00 00 03 09 83 0B",
                                  "01 04 00 00 00 05 02 03 02 00 7A", // 22 + the broadcast's 100
                                  "01 05 00 00 00 05 01 03 02 00 6F"};
    QCOMPARE(client.replies(4), expected);
    QCOMPARE(client.replies(5, 2 * kGatewayTimeoutMs), expected); // and nothing more
}

// A station that answers after the gateway's time has had its 0x0B; its late reply, coming
// while the next request is on the line, is not taken for the next station's.
void TestSimModbusTcp::lateReplyIsNotTheNextOnes() {
    SimProcess sim(
        gatewayArguments({"--gateway-timeout", "500", "--line", "--sensor",
                          "1:lux=11,turnaround=800", "--sensor", "2:lux=22,turnaround=400"}));
    RawClient client(portOf(sim.path()));
    QVERIFY(client.isOpen());
    client.send(hex("0001 0000 0006 01 03 0000 0001 0002 0000 0006 02 03 0000 0001"));
    QCOMPARE(client.replies(2),
             (QStringList{"00 01 00 00 00 03 01 83 0B", "00 02 00 00 00 05 02 03 02 00 16"}));
}

// Each client's requests are answered to it, with its own transaction ids, while another
// client's wait on the line.
void TestSimModbusTcp::severalClientsShareTheLine() {
    SimProcess sim(gatewayArguments({"--line", "--sensor", "1:lux=11", "--sensor", "2:lux=22"}));
    RawClient first(portOf(sim.path())), second(portOf(sim.path()));
    QVERIFY(first.isOpen() && second.isOpen());
    first.send(hex("0001 0000 0006 01 03 0000 0001 0002 0000 0006 02 03 0000 0001"));
    second.send(hex("0001 0000 0006 02 03 0000 0001 0002 0000 0006 01 03 0000 0001"));
    QCOMPARE(first.replies(2),
             (QStringList{"00 01 00 00 00 05 01 03 02 00 0B", "00 02 00 00 00 05 02 03 02 00 16"}));
    QCOMPARE(second.replies(2),
             (QStringList{"00 01 00 00 00 05 02 03 02 00 16", "00 02 00 00 00 05 01 03 02 00 0B"}));
}

// Another protocol id is ignored; a stream whose header no ADU can have is hung up on, and the
// gateway goes on serving the others.
void TestSimModbusTcp::streamThatIsNotModbusTcp() {
    SimProcess sim(gatewayArguments({"--lux", "1234"}));
    const int port = portOf(sim.path());
    RawClient client(port);
    QVERIFY(client.isOpen());
    client.send(hex("0001 0001 0006 01 03 0000 0001 0002 0000 0006 01 03 0000 0001"));
    QCOMPARE(client.replies(2, 2 * kGatewayTimeoutMs),
             QStringList{"00 02 00 00 00 05 01 03 02 04 D2"});
    RawClient junk(port);
    QVERIFY(junk.isOpen());
    junk.send("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    QVERIFY(junk.closedByPeer(kMasterTimeoutMs));
    client.send(hex("0003 0000 0006 01 03 0000 0001"));
    QCOMPARE(client.replies(2).value(1), QStringLiteral("00 03 00 00 00 05 01 03 02 04 D2"));
}

QTEST_GUILESS_MAIN(TestSimModbusTcp)
#include "tst_sim_modbus_tcp.moc"
