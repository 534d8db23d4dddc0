// The engine with several requests in flight on one Modbus TCP connection: how many it holds,
// each reply matched to its request by its transaction id in whatever order it comes, and a
// serial line, where replies name no request, left with one.
#include "codec/mbap.h"
#include "fake_serial_component.h"
#include "link/link_state.h"
#include "transactions/transactions.h"

#include <QSignalSpy>
#include <QTest>
#include <vector>

using testsupport::FakeSerialComponent;
using transactions::Outcome;

namespace {

// An engine on an open fake carrier, its results collected in order.
struct Rig {
    explicit Rig(seriallink::Framing carrier, int limit) {
        line.carrier = carrier;
        line.forceOpen(true);
        engine.setInFlightLimit(limit);
        QObject::connect(&engine, &transactions::Transactions::exchangeEnded, &engine,
                         [this](const transactions::Result &result) { results.push_back(result); });
    }
    void read(int station) {
        transactions::RegisterRead query;
        query.station = std::uint8_t(station);
        query.function = 0x03;
        query.count = 1;
        engine.readRegisters(query);
    }
    // The reply to the n-th request sent (0 first): the lux 100 times its unit.
    QByteArray replyTo(int n) const {
        const auto header = *codec::mbapHeader(line.sent()[n]);
        const std::uint16_t lux = 100 * header.unit;
        return codec::aduOf(header.transaction, header.unit,
                            QByteArray::fromHex("0302") + char(lux >> 8) + char(lux & 0xFF));
    }
    const transactions::Result *resultOf(int station) const {
        for (const auto &result : results)
            if (result.wasWaiting && result.request.station == station)
                return &result;
        return nullptr;
    }

    seriallink::LinkState state;
    FakeSerialComponent line;
    transactions::Transactions engine{state, line};
    std::vector<transactions::Result> results;
};

} // namespace

class TestInFlight : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void heldUpToTheLimit_data();
    void heldUpToTheLimit();
    void repliesInAnyOrder();
    void eachHasItsOwnReplyTime();
    void aLostConnectionEndsThemAll();
};

void TestInFlight::heldUpToTheLimit_data() {
    QTest::addColumn<int>("carrier");
    QTest::addColumn<int>("limit"); // asked for
    QTest::addColumn<int>("held");  // what the carrier allows
    QTest::newRow("Modbus TCP, 1") << int(seriallink::Framing::ModbusTcp) << 1 << 1;
    QTest::newRow("Modbus TCP, 3") << int(seriallink::Framing::ModbusTcp) << 3 << 3;
    QTest::newRow("Modbus TCP, 16") << int(seriallink::Framing::ModbusTcp) << 16 << 16;
    QTest::newRow("Modbus TCP, 40 is 16") << int(seriallink::Framing::ModbusTcp) << 40 << 16;
    QTest::newRow("a serial line, 4 is 1") << int(seriallink::Framing::Rtu) << 4 << 1;
}

// One request more than the limit ends the one before it unanswered, as the next request
// does where only one may be in flight; the others go on waiting.
void TestInFlight::heldUpToTheLimit() {
    QFETCH(int, carrier);
    QFETCH(int, limit);
    QFETCH(int, held);
    Rig rig(seriallink::Framing(carrier), limit);
    QCOMPARE(rig.engine.inFlightLimit(), held);
    for (int station = 1; station <= held; ++station)
        rig.read(station);
    QCOMPARE(rig.engine.inFlightCount(), held);
    QVERIFY(rig.results.empty());
    rig.read(held + 1);
    QCOMPARE(rig.engine.inFlightCount(), held);
    QCOMPARE(rig.results.size(), std::size_t(1));
    QCOMPARE(rig.results[0].verdict.outcome, Outcome::Unanswered);
    QCOMPARE(int(rig.results[0].request.station), held);
    QCOMPARE(rig.line.sent().size(), qsizetype(held + 1));
}

// Replies in an order of their own, one of a transaction id never sent among them: each
// request ends with its own reply, and the foreign one is decoded as none of them.
void TestInFlight::repliesInAnyOrder() {
    Rig rig(seriallink::Framing::ModbusTcp, 4);
    QSignalSpy foreign(&rig.engine, &transactions::Transactions::foreignFrameHeard);
    for (int station = 1; station <= 4; ++station)
        rig.read(station);
    QByteArray stream = codec::aduOf(0x7777, 2, QByteArray::fromHex("0302270F")); // 9999 lx
    for (int n : {2, 0, 3, 1})
        stream += rig.replyTo(n);
    rig.line.deliver(stream);
    QCOMPARE(foreign.size(), 1);
    QCOMPARE(rig.results.size(), std::size_t(4));
    for (int station = 1; station <= 4; ++station) {
        const transactions::Result *result = rig.resultOf(station);
        QVERIFY(result);
        QCOMPARE(result->verdict.outcome, Outcome::Good);
        QCOMPARE(result->registers, std::vector<std::uint16_t>{std::uint16_t(100 * station)});
    }
    QCOMPARE(rig.results[0].request.station, std::uint8_t(3)); // ended as its reply came
    QCOMPARE(rig.engine.inFlightCount(), 0);
}

// A request whose reply does not come ends alone when its own time is out; one answered after
// it ends, and a reply that comes after its time is late.
void TestInFlight::eachHasItsOwnReplyTime() {
    Rig rig(seriallink::Framing::ModbusTcp, 3);
    rig.engine.setReplyTime(std::chrono::milliseconds(300));
    for (int station = 1; station <= 3; ++station)
        rig.read(station);
    rig.line.deliver(rig.replyTo(0) + rig.replyTo(2));
    QCOMPARE(rig.results.size(), std::size_t(2));
    QTRY_COMPARE_WITH_TIMEOUT(rig.results.size(), std::size_t(3), 10000);
    QCOMPARE(rig.results[2].request.station, std::uint8_t(2));
    QCOMPARE(rig.results[2].verdict.outcome, Outcome::NoReply);
    rig.line.deliver(rig.replyTo(1));
    QCOMPARE(rig.results.size(), std::size_t(4));
    QCOMPARE(rig.results[3].verdict.outcome, Outcome::Late);
    QVERIFY(rig.results[3].registers.empty());
}

// The connection closes under three requests: each ends as the port lost, at once.
void TestInFlight::aLostConnectionEndsThemAll() {
    Rig rig(seriallink::Framing::ModbusTcp, 3);
    for (int station = 1; station <= 3; ++station)
        rig.read(station);
    rig.line.forceOpen(false);
    rig.line.loseDevice();
    QCOMPARE(rig.results.size(), std::size_t(3));
    for (int station = 1; station <= 3; ++station) {
        QVERIFY(rig.resultOf(station));
        QCOMPARE(rig.resultOf(station)->verdict.outcome, Outcome::PortLost);
    }
    QCOMPARE(rig.engine.inFlightCount(), 0);
}

QTEST_MAIN(TestInFlight)
#include "tst_in_flight.moc"
