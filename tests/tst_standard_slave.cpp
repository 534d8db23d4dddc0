#include "harness.h"
#include "pty_pair.h"
#include "transactions/transactions.h"

#include <QTest>
#include <atomic>
#include <modbus.h>
#include <thread>

using testsupport::Harness;

namespace {

// A standard Modbus RTU slave (libmodbus) on the device side of a pseudo-terminal, answering
// in a thread of its own: holding registers 0 to 0x0B00, each write echoed as libmodbus does.
class StandardSlave {
public:
    StandardSlave(int fd, int station)
        : m_ctx(modbus_new_rtu("/dev/null", 9600, 'N', 8, 1)),
          m_registers(modbus_mapping_new(0, 0, 0x0B01, 0)) {
        modbus_set_socket(m_ctx, fd);
        modbus_set_slave(m_ctx, station);
        modbus_set_indication_timeout(m_ctx, 0, 50'000);
        m_thread = std::thread([this] { serve(); });
    }
    ~StandardSlave() {
        m_stop = true;
        m_thread.join();
        modbus_set_socket(m_ctx, -1); // the pty's own: it closes it
        modbus_mapping_free(m_registers);
        modbus_free(m_ctx);
    }
    int answered() const { return m_answered; }

private:
    void serve() {
        uint8_t query[MODBUS_RTU_MAX_ADU_LENGTH];
        while (!m_stop) {
            const int length = modbus_receive(m_ctx, query);
            if (length > 0 && modbus_reply(m_ctx, query, length, m_registers) > 0)
                ++m_answered;
        }
    }

    modbus_t *m_ctx;
    modbus_mapping_t *m_registers;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_answered{0};
    std::thread m_thread;
};

} // namespace

// The window and QSerialPort against an independent, standard slave.
class TestStandardSlave : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void addressChangeConfirmedByTheEcho();
};

// A standard slave answers the address change with the echo of the write: that confirms the
// change, and the present address and the station field follow.
void TestStandardSlave::addressChangeConfirmedByTheEcho() {
    testsupport::PtyPair pty;
    QVERIFY(pty.isValid());
    StandardSlave slave(pty.masterFd(), 1);
    testsupport::DeviceTool tool(pty.slavePath());
    Harness &h = tool.h;
    QVERIFY(h.state().PortReady);
    h.setText(QStringLiteral("txtSetID(0)"), QStringLiteral("1"));
    h.setText(QStringLiteral("txtSetID(1)"), QStringLiteral("5"));
    h.click(QStringLiteral("cmdChangeID"));
    QTRY_COMPARE(slave.answered(), 1);
    QTRY_VERIFY(!h.session.transactions().awaitingReply());
    QCOMPARE(h.frontLamp(), QStringLiteral("green"));
    QCOMPARE(h.text(QStringLiteral("txtState")), QStringLiteral(" 01 06 0B 00 00 05 4B ED"));
    QCOMPARE(h.text(QStringLiteral("txtSetID(0)")), QStringLiteral("5"));
    QCOMPARE(h.text(QStringLiteral("txtStationID")), QStringLiteral("5"));
    QVERIFY(h.messages.shown.isEmpty());
}

QTEST_MAIN(TestStandardSlave)
#include "tst_standard_slave.moc"
