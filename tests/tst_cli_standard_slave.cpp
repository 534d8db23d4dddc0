#include "pty_pair.h"

#include <QProcess>
#include <QTest>
#include <atomic>
#include <modbus.h>
#include <poll.h>
#include <thread>
#include <unistd.h>

using testsupport::PtyPair;

namespace {

constexpr uint16_t kLux = 4321;

// libmodbus as a standard slave on one pseudo-terminal and rx4418k on another, each byte
// relayed between their device sides as it comes: a slave that frames requests as libmodbus
// does, by their function code, and drops a half-read frame after its byte timeout.
class StandardSlave {
public:
    explicit StandardSlave(int station) {
        m_ctx = modbus_new_rtu(m_slaveLine.slavePath().toLocal8Bit().constData(), 9600, 'N', 8, 1);
        if (!m_ctx || modbus_connect(m_ctx) != 0)
            return;
        modbus_set_slave(m_ctx, station);
        // The wait for a request's first byte ends now and then, to see whether to stop.
        modbus_set_indication_timeout(m_ctx, 0, 100'000);
        m_registers = modbus_mapping_new(0, 0, 1, 0);
        m_registers->tab_registers[0] = kLux;
        m_server = std::thread([this] { serve(); });
        m_relay = std::thread([this] { relay(); });
    }
    ~StandardSlave() {
        m_stop = true;
        if (m_server.joinable())
            m_server.join();
        if (m_relay.joinable())
            m_relay.join();
        if (m_registers)
            modbus_mapping_free(m_registers);
        if (m_ctx) {
            modbus_close(m_ctx);
            modbus_free(m_ctx);
        }
    }
    StandardSlave(const StandardSlave &) = delete;
    StandardSlave &operator=(const StandardSlave &) = delete;

    bool isRunning() const { return m_server.joinable(); }
    // The device rx4418k opens.
    QString path() const { return m_toolLine.slavePath(); }

private:
    void serve() {
        uint8_t request[MODBUS_RTU_MAX_ADU_LENGTH];
        while (!m_stop) {
            const int length = modbus_receive(m_ctx, request);
            if (length > 0)
                modbus_reply(m_ctx, request, length, m_registers);
        }
    }

    void relay() {
        pollfd sides[] = {{m_toolLine.masterFd(), POLLIN, 0}, {m_slaveLine.masterFd(), POLLIN, 0}};
        while (!m_stop) {
            if (::poll(sides, 2, 50) <= 0)
                continue;
            for (int from = 0; from < 2; ++from)
                if (sides[from].revents & POLLIN)
                    pass(sides[from].fd, sides[1 - from].fd);
        }
    }

    static void pass(int from, int to) {
        char bytes[256];
        const ssize_t length = ::read(from, bytes, sizeof bytes);
        if (length > 0 && ::write(to, bytes, size_t(length)) != length)
            qWarning("relay: a write fell short");
    }

    PtyPair m_toolLine, m_slaveLine;
    modbus_t *m_ctx = nullptr;
    modbus_mapping_t *m_registers = nullptr;
    std::atomic<bool> m_stop = false;
    std::thread m_server, m_relay;
};

} // namespace

// rx4418k against an independent, standard Modbus slave.
class TestCliStandardSlave : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void scanFindsAStandardSlaveAtEveryRate_data();
    void scanFindsAStandardSlaveAtEveryRate();
};

void TestCliStandardSlave::scanFindsAStandardSlaveAtEveryRate_data() {
    QTest::addColumn<int>("station");
    QTest::addColumn<QStringList>("timeout");
    QTest::newRow("at the first station probed") << 1 << QStringList{};
    // After a request to another station a libmodbus slave takes the next frame for that
    // station's reply, unless it hears nothing for 500 ms: an unanswered probe just before its
    // station needs a reply time longer than that.
    QTest::newRow("after an unanswered probe, --timeout 600")
        << 2 << QStringList{"--timeout", "600"};
}

// The sensor's own address read, to station 0xFA, makes a standard slave misread what follows
// it: the slave is found only when the stations are probed before it, and at the next rate
// only when the line was left quiet long enough after it.
void TestCliStandardSlave::scanFindsAStandardSlaveAtEveryRate() {
    QFETCH(int, station);
    QFETCH(QStringList, timeout);
    StandardSlave slave(station);
    QVERIFY(slave.isRunning());
    QProcess cli;
    cli.start(
        QStringLiteral(RX4418K_CLI_PATH),
        QStringList{"--port", slave.path(), "scan", "--bauds", "9600,19200", "--stations", "1-3"} +
            timeout);
    QVERIFY(cli.waitForFinished(30000));
    const QString found = QStringLiteral("station %1 lux %2\n").arg(station).arg(kLux);
    QCOMPARE(QString::fromLocal8Bit(cli.readAllStandardOutput()),
             QStringLiteral("baud 9600 ") + found + QStringLiteral("baud 19200 ") + found);
    QCOMPARE(cli.exitCode(), 0);
}

QTEST_GUILESS_MAIN(TestCliStandardSlave)
#include "tst_cli_standard_slave.moc"
