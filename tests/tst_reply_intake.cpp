#include "engine_rig.h"
#include "fake_serial_component.h"
#include "link/serial_component.h"

#include <QTest>

using testsupport::EngineRig;
using testsupport::FakeSerialComponent;

namespace {

const QStringList kBoxes = {"txtValue(0)",    "txtValue(1)",    "txtValue(2)",    "txtValue(3)",
                            "txtsetValue(0)", "txtsetValue(1)", "txtsetValue(2)", "txtsetValue(3)",
                            "txtsetValue(4)", "txtSetID(0)",    "txtStationID"};
const QString kUntouched = QStringLiteral("-");

} // namespace

// The receive handler on the engine alone, over the component double: what each reply
// writes, by the kind of the last request.
class TestReplyIntake : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void decoding_data();
    void decoding();
    void otherEventsAreOnlyCounted();
    void emptyReplyEmptiesTheReceiveBox();
    void countStopsAtItsLargestValue();
    void replyIsDecodedByTheNewerKind();
    void thresholdRaisesOneEventForTheWholeReply();

private:
    void markBoxes();
    std::unique_ptr<EngineRig> h;
    FakeSerialComponent *comm = nullptr;
};

void TestReplyIntake::init() {
    h = std::make_unique<EngineRig>();
    comm = &h->comm;
    comm->forceOpen(true);
    comm->setRThreshold(1);
    markBoxes();
}

void TestReplyIntake::cleanup() {
    h.reset();
}

// Every box starts with a marker text and not black, so any change shows.
void TestReplyIntake::markBoxes() {
    for (const QString &name : kBoxes)
        h->setText(name, kUntouched);
    h->markNotBlack();
}

// expected: "box=text" for every box the reply writes; every other box keeps its marker.
// black: the value boxes whose text turns black.
void TestReplyIntake::decoding_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("paramIndex");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QList<int>>("black");
    using L = QStringList;
    using B = QList<int>;
    QTest::newRow("query: 42 lux")
        << 1 << "0" << 0 << QByteArray("010302002A399B") << L{"txtValue(0)=42"} << B{0};
    QTest::newRow("query: four values and their formats")
        << 1 << "0" << 0 << QByteArray("01030801F40BB8271000010000")
        << L{"txtValue(0)=500", "txtValue(1)=30.00", "txtValue(2)=1.0000", "txtValue(3)=0.01"}
        << B{0, 1, 2, 3};
    QTest::newRow("query: largest value in each format")
        << 1 << "0" << 0 << QByteArray("010306FFFFFFFFFFFF0000")
        << L{"txtValue(0)=65535", "txtValue(1)=655.35", "txtValue(2)=6.5535"} << B{0, 1, 2};
    QTest::newRow("query: small values keep their zeros")
        << 1 << "0" << 0 << QByteArray("010306000700070007")
        << L{"txtValue(0)=7", "txtValue(1)=0.07", "txtValue(2)=0.0007"} << B{0, 1, 2};
    QTest::newRow("query: start 1 is offset 0")
        << 1 << "1" << 0 << QByteArray("0103020005") << L{"txtValue(0)=5"} << B{0};
    QTest::newRow("query: start 2 writes box 2, blackens box 0")
        << 1 << "2" << 0 << QByteArray("0103022710") << L{"txtValue(2)=1.0000"} << B{0};
    QTest::newRow("query: start 3 writes no box")
        << 1 << "3" << 0 << QByteArray("0103022710") << L{} << B{0};
    QTest::newRow("query: start abc is offset 0")
        << 1 << "abc" << 0 << QByteArray("0103020005") << L{"txtValue(0)=5"} << B{0};
    QTest::newRow("query: start -1 is offset -4")
        << 1 << "-1" << 0 << QByteArray("01030A00010002000300040005") << L{"txtValue(0)=5"}
        << B{0, 1, 2, 3};
    QTest::newRow("query: seven values, four boxes")
        << 1 << "0" << 0 << QByteArray("01030E0001000200030004000500060007")
        << L{"txtValue(0)=1", "txtValue(1)=0.02", "txtValue(2)=0.0003", "txtValue(3)=0.04"}
        << B{0, 1, 2, 3};
    QTest::newRow("query: count 4 but reply ends after byte 4")
        << 1 << "0" << 0 << QByteArray("0103040001") << L{"txtValue(0)=1"} << B{0};
    QTest::newRow("query: odd count 3 gives one value")
        << 1 << "0" << 0 << QByteArray("01030300010002") << L{"txtValue(0)=1"} << B{0};
    QTest::newRow("query: count 1 decodes nothing")
        << 1 << "0" << 0 << QByteArray("0103010001") << L{} << B{};
    QTest::newRow("query: two bytes decode nothing")
        << 1 << "0" << 0 << QByteArray("0103") << L{} << B{};
    QTest::newRow("query: exception reply read as it stands")
        << 1 << "0" << 0 << QByteArray("0183023001") << L{"txtValue(0)=12289"} << B{0};
    QTest::newRow("parameter 0: scale 1.0000")
        << 2 << "0" << 0 << QByteArray("01030227100000") << L{"txtsetValue(0)=1.0000"} << B{};
    QTest::newRow("parameter 1: offset 500")
        << 2 << "0" << 1 << QByteArray("01030201F40000") << L{"txtsetValue(1)=500"} << B{};
    QTest::newRow("parameter 1: unsigned 65436")
        << 2 << "0" << 1 << QByteArray("010302FF9C0000") << L{"txtsetValue(1)=65436"} << B{};
    QTest::newRow("parameter 4: hidden row still written")
        << 2 << "0" << 4 << QByteArray("010302FFFF") << L{"txtsetValue(4)=65535"} << B{};
    QTest::newRow("parameter: four bytes write nothing")
        << 2 << "0" << 0 << QByteArray("01030227") << L{} << B{};
    QTest::newRow("parameter: row 5 does not exist")
        << 2 << "0" << 5 << QByteArray("01030227100000") << L{} << B{};
    QTest::newRow("address: 12 into both boxes") << 5 << "0" << 0 << QByteArray("FA25010C0000")
                                                 << L{"txtSetID(0)=12", "txtStationID=12"} << B{};
    QTest::newRow("address: three bytes change nothing")
        << 5 << "0" << 0 << QByteArray("FA2501") << L{} << B{};
    QTest::newRow("write reply only shown")
        << 3 << "0" << 0 << QByteArray("01060A012710C1EE") << L{} << B{};
    QTest::newRow("before any request only shown")
        << 0 << "0" << 0 << QByteArray("010302002A") << L{} << B{};
}

void TestReplyIntake::decoding() {
    QFETCH(int, kind);
    QFETCH(QString, start);
    QFETCH(int, paramIndex);
    QFETCH(QByteArray, reply);
    QFETCH(QStringList, expected);
    QFETCH(QList<int>, black);
    h->state.CmdKind = static_cast<std::int16_t>(kind);
    h->state.ParamIndex = static_cast<std::int16_t>(paramIndex);
    h->setText(QStringLiteral("txtStartID"), start);
    const QByteArray bytes = QByteArray::fromHex(reply);
    comm->deliver(bytes);

    for (const QString &name : kBoxes) {
        QString want = kUntouched;
        for (const QString &e : expected) {
            if (e.section(u'=', 0, 0) == name)
                want = e.section(u'=', 1);
        }
        QCOMPARE(h->text(name), want);
    }
    for (int i = 0; i < 4; ++i)
        QCOMPARE(h->isBlack(i), black.contains(i));
    QCOMPARE(h->text(QStringLiteral("txtState")).size(), 3 * bytes.size());
    QCOMPARE(h->text(QStringLiteral("txtState")).remove(u' '), QString::fromLatin1(reply));
    QCOMPARE(h->frontLamp(), QStringLiteral("green"));
    QCOMPARE(h->text(QStringLiteral("lblErrCounter")), QStringLiteral("1"));
    QCOMPARE(comm->buffered(), QByteArray());
}

void TestReplyIntake::otherEventsAreOnlyCounted() {
    h->setText(QStringLiteral("txtState"), QStringLiteral("kept"));
    h->state.CmdKind = 1;
    comm->raiseEvent(seriallink::comEventFrame);
    comm->raiseEvent(seriallink::comEventDeviceLost);
    QCOMPARE(h->text(QStringLiteral("lblErrCounter")), QStringLiteral("2"));
    QCOMPARE(h->text(QStringLiteral("txtState")), QStringLiteral("kept"));
    QCOMPARE(h->text(QStringLiteral("txtValue(0)")), kUntouched);
    QCOMPARE(h->frontLamp(), QStringLiteral("red"));
    QVERIFY(!comm->log().contains(QStringLiteral("Input?")));
}

void TestReplyIntake::emptyReplyEmptiesTheReceiveBox() {
    h->setText(QStringLiteral("txtState"), QStringLiteral("old"));
    h->state.CmdKind = 1;
    comm->raiseEvent(seriallink::comEvReceive);
    QCOMPARE(h->text(QStringLiteral("txtState")), QString());
    QCOMPARE(h->frontLamp(), QStringLiteral("green"));
    QCOMPARE(h->text(QStringLiteral("txtValue(0)")), kUntouched);
}

void TestReplyIntake::countStopsAtItsLargestValue() {
    h->state.ReplyCount = 2147483646;
    comm->raiseEvent(seriallink::comEventBreak);
    comm->raiseEvent(seriallink::comEventBreak);
    QCOMPARE(h->state.ReplyCount, 2147483647);
    QCOMPARE(h->text(QStringLiteral("lblErrCounter")), QStringLiteral("2147483647"));
}

// A parameter read sent after a data query: the query's late reply lands as a parameter.
void TestReplyIntake::replyIsDecodedByTheNewerKind() {
    h->setText(QStringLiteral("txtStationID"), QStringLiteral("1"));
    h->click(QStringLiteral("comDoOnce"));
    h->click(QStringLiteral("cmdREAD(1)"));
    comm->deliver(QByteArray::fromHex("010302002A399B"));
    QCOMPARE(h->text(QStringLiteral("txtsetValue(1)")), QStringLiteral("42"));
    QCOMPARE(h->text(QStringLiteral("txtValue(0)")), kUntouched);
}

void TestReplyIntake::thresholdRaisesOneEventForTheWholeReply() {
    h->setText(QStringLiteral("txtStationID"), QStringLiteral("1"));
    h->click(QStringLiteral("comDoOnce"));
    comm->deliver(QByteArray::fromHex("010302"));
    QCOMPARE(h->text(QStringLiteral("lblErrCounter")), QStringLiteral("0"));
    comm->deliver(QByteArray::fromHex("002A399B"));
    QCOMPARE(h->text(QStringLiteral("lblErrCounter")), QStringLiteral("1"));
    QCOMPARE(h->text(QStringLiteral("txtValue(0)")), QStringLiteral("42"));
}

QTEST_MAIN(TestReplyIntake)
#include "tst_reply_intake.moc"
