#include "codec/frame.h"
#include "engine_rig.h"
#include "fake_serial_component.h"
#include "link/serial_component.h"
#include "transactions/reply_decoding.h"
#include "window/box_paint.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using testsupport::EngineRig;
using testsupport::FakeSerialComponent;

namespace {

// The boxes a reply may write; each row names the ones it does.
const QStringList kWatched = {"txtValue(0)",    "txtValue(1)",    "txtValue(2)",
                              "txtValue(3)",    "txtsetValue(0)", "txtsetValue(1)",
                              "txtsetValue(4)", "txtSetID(0)",    "txtStationID"};

// Hex bytes; a trailing "+" appends their checksum.
QByteArray bytes(const QString &hex) {
    if (hex.endsWith(u'+'))
        return codec::withChecksum(QByteArray::fromHex(hex.chopped(1).toLatin1()));
    return QByteArray::fromHex(hex.toLatin1());
}

// The texts a decoded reply puts in the window's boxes, "box=text", as the window places them.
QStringList boxTexts(const window::BoxPaint &paint) {
    QStringList texts;
    for (const auto &[box, text] : paint.values)
        texts << QStringLiteral("txtValue(%1)=%2").arg(box).arg(text);
    if (paint.parameter)
        texts << QStringLiteral("txtsetValue(%1)=%2")
                     .arg(paint.parameter->first)
                     .arg(paint.parameter->second);
    if (paint.address)
        texts << QStringLiteral("txtSetID(0)=") + *paint.address
              << QStringLiteral("txtStationID=") + *paint.address;
    return texts;
}

// The rows name the kinds by the numbers the window's handbook gives them.
transactions::RequestKind kindNumbered(int kind) {
    using transactions::RequestKind;
    switch (kind) {
    case 1:
        return RequestKind::DataQuery;
    case 2:
        return RequestKind::ParameterRead;
    case 3:
        return RequestKind::ParameterWrite;
    case 5:
        return RequestKind::AddressRead;
    default:
        return RequestKind::None;
    }
}

} // namespace

// The receive handler on the engine alone, over the component double: which replies check
// against the request sent, what a reply that checks writes, and what every exchange leaves
// on the light and in its tooltip.
class TestReplyIntake : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void decoderPositions_data();
    void decoderPositions();
    void replies_data();
    void replies();
    void otherEventsAreOnlyCounted();
    void bytesBeforeAnyRequestAreNotDecoded();
    void lineJustOpenedShowsEveryByte();
    void countStopsAtItsLargestValue();
    void replyIsDecodedByTheNewerKind();
    void wholeReplyIsCountedOnce();
    void unansweredRequestEndedByTheNext();
    void lateReplyIsShownNeverDecoded();
    void replyBeginningBeforeTheRequestCouldArriveIsNotTheAnswer();
    void replyMayBeginOnceTheRequestHasLeftTheWire_data();
    void replyMayBeginOnceTheRequestHasLeftTheWire();
    void requestKeepsTheLinesSilence_data();
    void requestKeepsTheLinesSilence();
    void replyAtOnceMeansNoWireToKeepQuiet_data();
    void replyAtOnceMeansNoWireToKeepQuiet();
    void foreignFrameLeavesTheExchangeWaiting_data();
    void foreignFrameLeavesTheExchangeWaiting();
    void collidedAddressReadIsNotTakenFromTheLastAnswer();
    void replyTimeRunsOutAfterOneSecond();
    void replyTimeIsKeptToTheMillisecond();
    void closedPortEndsTheRequestAtOnce_data();
    void closedPortEndsTheRequestAtOnce();
    void resultCarriesWhatTheReplySaid();
    void responseTimeRunsToTheRepliesFirstByte();
    void exchangeEndsOnceAndLateBytesEndNone();
    void framesThatCameTogetherAreJudgedOneByOne();
    void staleReplyTimerEndsNothing();

private:
    std::unique_ptr<EngineRig> h;
    FakeSerialComponent *comm = nullptr;
};

void TestReplyIntake::init() {
    h = std::make_unique<EngineRig>();
    comm = &h->comm;
    h->openAsAfterStartUp();
}

void TestReplyIntake::cleanup() {
    h.reset();
}

// The fixed positions of every reply kind, on the decoder itself: kind, start text and
// parameter row in, the box texts and the value boxes turned black out.
void TestReplyIntake::decoderPositions_data() {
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

void TestReplyIntake::decoderPositions() {
    QFETCH(int, kind);
    QFETCH(QString, start);
    QFETCH(int, paramIndex);
    QFETCH(QByteArray, reply);
    QFETCH(QStringList, expected);
    QFETCH(QList<int>, black);
    transactions::Result result;
    result.request.kind = kindNumbered(kind);
    result.request.parameterRow = paramIndex;
    result.reply = QByteArray::fromHex(reply);
    transactions::decodeReply(result);
    const window::BoxPaint paint = window::boxPaint(result, start);
    QCOMPARE(boxTexts(paint), expected);
    QList<int> blackened;
    for (const window::BoxRef &box : paint.black) {
        if (box.group == window::BoxGroup::Value)
            blackened << box.index;
    }
    QCOMPARE(blackened, black);
}

// One request, its reply in one or more pieces (or none), and, with "timeout", the reply
// time running out. expected: "box=text" for each box written; every other box keeps its
// text. colours: "box=grey|black"; reason: part of the tooltip.
void TestReplyIntake::replies_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QStringList>("pieces");
    QTest::addColumn<bool>("timeout");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QStringList>("colours");
    QTest::addColumn<QString>("lamp");
    QTest::addColumn<QString>("reason");
    using L = QStringList;
    const L none;
    const L value0Grey{"txtValue(0)=grey"};
    QTest::newRow("01 03 02 00 2A: good")
        << "comDoOnce" << none << L{"010302002A+"} << false << L{"txtValue(0)=42"}
        << L{"txtValue(0)=black"} << "green"
        << "通讯正常";
    QTest::newRow("01 03 02 00 2A in pieces")
        << "comDoOnce" << none << L{"010302", "002A399B"} << false << L{"txtValue(0)=42"}
        << L{"txtValue(0)=black"} << "green"
        << "通讯正常";
    QTest::newRow("01 03 02 00 2A 00 00: bad checksum")
        << "comDoOnce" << none << L{"010302002A0000"} << true << none << value0Grey << "red"
        << "校验错误";
    QTest::newRow("02 03 02 00 2A: other station")
        << "comDoOnce" << none << L{"020302002A+"} << true << none << value0Grey << "red"
        << "其他设备地址 2";
    QTest::newRow("01 04 02 00 2A: other function")
        << "comDoOnce" << none << L{"010402002A+"} << false << none << value0Grey << "red"
        << "功能码 04";
    QTest::newRow("01 83 01: exception 01")
        << "comDoOnce" << none << L{"018301+"} << false << none << value0Grey << "red"
        << "异常回复 01 (非法功能码)";
    QTest::newRow("01 83 02: exception 02")
        << "comDoOnce" << none << L{"018302+"} << false << none << value0Grey << "red"
        << "02 (非法数据地址)";
    QTest::newRow("01 83 03: exception 03")
        << "comDoOnce" << none << L{"018303+"} << false << none << value0Grey << "red"
        << "03 (非法数据值)";
    QTest::newRow("01 83 04: exception 04")
        << "comDoOnce" << none << L{"018304+"} << false << none << value0Grey << "red"
        << "04 (从站设备故障)";
    QTest::newRow("01 03 02 00: short, then no more")
        << "comDoOnce" << none << L{"01030200"} << true << none << value0Grey << "red"
        << "回复不完整";
    QTest::newRow("01 03 00 00 2A: byte count 0 in a reply of the right length")
        << "comDoOnce" << none << L{"010300002A+"} << false << none << value0Grey << "red"
        << "字节数 0";
    QTest::newRow("two values asked, byte count 2")
        << "comDoOnce" << L{"txtDataLength=2"} << L{"01030201F40BB8+"} << false << none
        << L{"txtValue(0)=grey", "txtValue(1)=grey"} << "red"
        << "字节数 2";
    QTest::newRow("parameter 1: byte count 4") << "cmdREAD(1)" << none << L{"01030401F4+"} << false
                                               << none << L{"txtsetValue(1)=grey"} << "red"
                                               << "字节数 4";
    QTest::newRow("01 03 04 00 01 00 02: long")
        << "comDoOnce" << none << L{"01030400010002+"} << false << none << value0Grey << "red"
        << "回复长度 9";
    QTest::newRow("none") << "comDoOnce" << none << L{} << true << none << value0Grey << "red"
                          << "1秒内无回复";
    QTest::newRow("two values, second box too")
        << "comDoOnce" << L{"txtDataLength=2"} << L{"01030401F40BB8+"} << false
        << L{"txtValue(0)=500", "txtValue(1)=30.00"} << L{"txtValue(0)=black", "txtValue(1)=black"}
        << "green"
        << "通讯正常";
    QTest::newRow("two values asked, bad checksum: both grey")
        << "comDoOnce" << L{"txtDataLength=2"} << L{"01030401F40BB80000"} << true << none
        << L{"txtValue(0)=grey", "txtValue(1)=grey"} << "red"
        << "校验错误";
    QTest::newRow("parameter 1: 500")
        << "cmdREAD(1)" << none << L{"01030201F4+"} << false << L{"txtsetValue(1)=500"}
        << L{"txtsetValue(1)=black"} << "green"
        << "通讯正常";
    QTest::newRow("parameter 1: bad checksum") << "cmdREAD(1)" << none << L{"01030201F40000"}
                                               << true << none << L{"txtsetValue(1)=grey"} << "red"
                                               << "校验错误";
    QTest::newRow("address read: FA 25 01 0C")
        << "cmdReadAdd" << none << L{"FA25010C+"} << false << L{"txtSetID(0)=12", "txtStationID=12"}
        << L{"txtSetID(0)=black"} << "green"
        << "通讯正常";
    QTest::newRow("address read: answered from station 1")
        << "cmdReadAdd" << none << L{"0125010C+"} << true << none << L{"txtSetID(0)=grey"} << "red"
        << "其他设备地址 1";
    QTest::newRow("address change 1 to 2: answered from 2")
        << "cmdChangeID" << L{"txtSetID(1)=2"} << L{"02060102+"} << false
        << L{"txtSetID(0)=2", "txtStationID=2"} << L{"txtSetID(0)=black"} << "green"
        << "通讯正常";
    QTest::newRow("address change 1 to 2: answered from 1")
        << "cmdChangeID" << L{"txtSetID(1)=2"} << L{"01060101+"} << true << none
        << L{"txtSetID(0)=grey"} << "red"
        << "其他设备地址 1";
    QTest::newRow("address change 1 to 5: answered from 5, naming 12")
        << "cmdChangeID" << L{"txtSetID(1)=5"} << L{"0506010C+"} << false << none
        << L{"txtSetID(0)=grey"} << "red"
        << "地址 12";
    QTest::newRow("address change: exception 03 from the present station")
        << "cmdChangeID" << L{"txtSetID(1)=2"} << L{"018603+"} << false << none
        << L{"txtSetID(0)=grey"} << "red"
        << "03 (非法数据值)";
    QTest::newRow("write: the whole echo")
        << "cmdSet(1)" << L{"txtsetValue(1)=500"} << L{"01060A02", "01F42BC5"} << false << none
        << none << "green"
        << "通讯正常";
    QTest::newRow("write 700: an echo carrying 956")
        << "cmdSet(1)" << L{"txtsetValue(1)=700"} << L{"01060A0203BC+"} << false << none << none
        << "red"
        << "回显 956";
    QTest::newRow("write 700: an echo of another register")
        << "cmdSet(1)" << L{"txtsetValue(1)=700"} << L{"01060A0302BC+"} << false << none << none
        << "red"
        << "回显 700";
    QTest::newRow("write: six bytes of the echo")
        << "cmdSet(1)" << L{"txtsetValue(1)=500"} << L{"01060A0201F4"} << true << none << none
        << "red"
        << "回复不完整";
}

void TestReplyIntake::replies() {
    QFETCH(QString, button);
    QFETCH(QStringList, fields);
    QFETCH(QStringList, pieces);
    QFETCH(bool, timeout);
    QFETCH(QStringList, expected);
    QFETCH(QStringList, colours);
    QFETCH(QString, lamp);
    QFETCH(QString, reason);
    for (const QString &field : fields)
        h->setText(field.section(u'=', 0, 0), field.section(u'=', 1));
    h->click(button);
    QMap<QString, QString> before;
    for (const QString &name : kWatched)
        before[name] = h->text(name);
    QByteArray arrived;
    for (const QString &piece : pieces) {
        arrived += bytes(piece);
        comm->deliver(bytes(piece));
    }
    if (timeout)
        h->engine.replyTimedOut();

    for (const QString &name : kWatched) {
        QString want = before[name];
        for (const QString &e : expected) {
            if (e.section(u'=', 0, 0) == name)
                want = e.section(u'=', 1);
        }
        QCOMPARE(h->text(name), want);
    }
    for (const QString &c : colours)
        QCOMPARE(h->colour(c.section(u'=', 0, 0)), c.section(u'=', 1));
    QCOMPARE(h->text(QStringLiteral("txtState")).remove(u' '),
             QString::fromLatin1(arrived.toHex().toUpper()));
    QCOMPARE(h->frontLamp(), lamp);
    QVERIFY2(h->outcome().contains(reason), qPrintable(h->outcome()));
    QVERIFY(!h->engine.awaitingReply());
    QVERIFY(h->messages.shown.isEmpty());
}

void TestReplyIntake::otherEventsAreOnlyCounted() {
    h->click(QStringLiteral("comDoOnce"));
    comm->deliver(QByteArray::fromHex("010302")); // the start of the reply
    h->setText(QStringLiteral("txtState"), QStringLiteral("kept"));
    // A device-lost report while the port is still open brings no bytes: only counted.
    comm->loseDevice();
    comm->loseDevice();
    QCOMPARE(h->text(QStringLiteral("lblErrCounter")), QStringLiteral("2"));
    QCOMPARE(h->text(QStringLiteral("txtState")), QStringLiteral("kept"));
    QCOMPARE(h->frontLamp(), QStringLiteral("yellow"));
    QVERIFY(h->engine.awaitingReply());
    // The reports took none of the bytes: the rest completes the reply.
    comm->deliver(QByteArray::fromHex("002A399B"));
    QCOMPARE(h->text(QStringLiteral("txtValue(0)")), QStringLiteral("42"));
    QCOMPARE(h->text(QStringLiteral("lblErrCounter")), QStringLiteral("3"));
}

// Stray bytes are shown and counted but never decoded, each arrival by itself.
void TestReplyIntake::bytesBeforeAnyRequestAreNotDecoded() {
    comm->deliver(bytes("010302002A+"));
    QCOMPARE(h->text(QStringLiteral("txtState")), QStringLiteral(" 01 03 02 00 2A 39 9B"));
    QCOMPARE(h->text(QStringLiteral("txtValue(0)")), QStringLiteral("0"));
    QCOMPARE(h->text(QStringLiteral("lblErrCounter")), QStringLiteral("1"));
    QCOMPARE(h->frontLamp(), QStringLiteral("red"));
    QVERIFY(h->outcome().contains(QStringLiteral("尚未发出请求")));
    comm->deliver(QByteArray::fromHex("FF"));
    QCOMPARE(h->text(QStringLiteral("txtState")), QStringLiteral(" FF"));
    QCOMPARE(h->text(QStringLiteral("lblErrCounter")), QStringLiteral("2"));
}

// A port opened again awaits nothing, whatever the request before it asked: every byte on it is
// shown and counted as it comes.
void TestReplyIntake::lineJustOpenedShowsEveryByte() {
    h->click(QStringLiteral("comDoOnce"));
    h->engine.replyTimedOut();
    comm->deliver(QByteArray::fromHex("01")); // part of a reply of 7: not yet shown
    QCOMPARE(h->text(QStringLiteral("lblErrCounter")), QStringLiteral("0"));
    // What the closed port held is gone with it.
    comm->forceOpen(false);
    QVERIFY(comm->setPortOpen(true));
    comm->deliver(QByteArray::fromHex("03"));
    QCOMPARE(h->text(QStringLiteral("txtState")), QStringLiteral(" 03"));
    QCOMPARE(h->text(QStringLiteral("lblErrCounter")), QStringLiteral("1"));
    comm->deliver(QByteArray::fromHex("02"));
    QCOMPARE(h->text(QStringLiteral("txtState")), QStringLiteral(" 02"));
    QCOMPARE(h->text(QStringLiteral("lblErrCounter")), QStringLiteral("2"));
}

void TestReplyIntake::countStopsAtItsLargestValue() {
    h->engine.setLineEventCount(2147483646);
    comm->loseDevice();
    comm->loseDevice();
    QCOMPARE(h->engine.lineEventCount(), 2147483647);
    QCOMPARE(h->text(QStringLiteral("lblErrCounter")), QStringLiteral("2147483647"));
}

// A parameter read sent after a data query: the query's late reply checks against the read
// (same station, function and length) and lands as a parameter.
void TestReplyIntake::replyIsDecodedByTheNewerKind() {
    h->click(QStringLiteral("comDoOnce"));
    h->click(QStringLiteral("cmdREAD(1)"));
    comm->deliver(QByteArray::fromHex("010302002A399B"));
    QCOMPARE(h->text(QStringLiteral("txtsetValue(1)")), QStringLiteral("42"));
    QCOMPARE(h->text(QStringLiteral("txtValue(0)")), QStringLiteral("0"));
}

void TestReplyIntake::wholeReplyIsCountedOnce() {
    h->click(QStringLiteral("comDoOnce"));
    comm->deliver(QByteArray::fromHex("010302"));
    QCOMPARE(h->text(QStringLiteral("lblErrCounter")), QStringLiteral("0"));
    comm->deliver(QByteArray::fromHex("002A399B"));
    QCOMPARE(h->text(QStringLiteral("lblErrCounter")), QStringLiteral("1"));
    QCOMPARE(h->text(QStringLiteral("txtValue(0)")), QStringLiteral("42"));
}

// Polling faster than the sensor answers: the next request ends the unanswered one. No red
// flash between two ticks: the light goes straight to yellow; the box and the tooltip tell.
void TestReplyIntake::unansweredRequestEndedByTheNext() {
    h->click(QStringLiteral("comDoOnce"));
    comm->deliver(bytes("010302002A+"));
    QCOMPARE(h->colour(QStringLiteral("txtValue(0)")), QStringLiteral("black"));
    h->click(QStringLiteral("comDoOnce"));
    h->click(QStringLiteral("comDoOnce"));
    QCOMPARE(h->frontLamp(), QStringLiteral("yellow"));
    QCOMPARE(h->colour(QStringLiteral("txtValue(0)")), QStringLiteral("grey"));
    QCOMPARE(h->text(QStringLiteral("txtValue(0)")), QStringLiteral("42")); // the last good one
    QVERIFY2(h->outcome().contains(QStringLiteral("下一个请求发出前")), qPrintable(h->outcome()));
    comm->deliver(bytes("010302002B+"));
    QCOMPARE(h->text(QStringLiteral("txtValue(0)")), QStringLiteral("43"));
    QCOMPARE(h->colour(QStringLiteral("txtValue(0)")), QStringLiteral("black"));
    QCOMPARE(h->frontLamp(), QStringLiteral("green"));
}

// While station 1's reply is due, a frame that is not it (another station's reply, bytes that
// do not check) is shown for what it is and the exchange goes on waiting: its own reply, a
// few milliseconds later, is taken. With none, the time runs out on the foreign frame's reason.
void TestReplyIntake::foreignFrameLeavesTheExchangeWaiting_data() {
    QTest::addColumn<QString>("foreign");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<bool>("ownReply");
    QTest::newRow("station 7, then the reply") << "070302002A+"
                                               << "其他设备地址 7" << true;
    QTest::newRow("bad checksum, then the reply") << "010302002A0000"
                                                  << "校验错误" << true;
    QTest::newRow("station 7, then nothing") << "070302002A+"
                                             << "其他设备地址 7" << false;
}

void TestReplyIntake::foreignFrameLeavesTheExchangeWaiting() {
    QFETCH(QString, foreign);
    QFETCH(QString, reason);
    QFETCH(bool, ownReply);
    h->click(QStringLiteral("comDoOnce"));
    comm->deliver(bytes(foreign));
    QVERIFY(h->engine.awaitingReply());
    QVERIFY(h->results.empty());
    QCOMPARE(h->foreign.size(), std::size_t(1));
    QCOMPARE(h->text(QStringLiteral("txtState")).remove(u' '),
             QString::fromLatin1(bytes(foreign).toHex().toUpper()));
    QVERIFY2(h->outcome().contains(reason), qPrintable(h->outcome()));
    QCOMPARE(h->frontLamp(), QStringLiteral("yellow"));
    QVERIFY(h->engine.framer().pending().isEmpty());
    if (ownReply)
        comm->deliver(bytes("0103020063+"));
    else
        h->engine.replyTimedOut();
    QCOMPARE(h->results.size(), std::size_t(1));
    QCOMPARE(h->results.back().good(), ownReply);
    QVERIFY(h->results.back().wasWaiting);
    QCOMPARE(h->text(QStringLiteral("txtValue(0)")), ownReply ? QStringLiteral("99") : "0");
    QCOMPARE(h->frontLamp(), ownReply ? QStringLiteral("green") : "red");
    if (!ownReply)
        QVERIFY2(h->outcome().contains(reason), qPrintable(h->outcome()));
}

// Every sensor answers the address read: two answering at once reach the master as a frame
// that does not check. The read ends on it, and a third sensor's answer after it is late, its
// address in no box: it would name one sensor of several as the line's.
void TestReplyIntake::collidedAddressReadIsNotTakenFromTheLastAnswer() {
    h->click(QStringLiteral("cmdReadAdd"));
    comm->deliver(QByteArray::fromHex("A5A5A5A325A7")); // stations 1 and 7 at once
    QVERIFY(!h->engine.awaitingReply());
    QCOMPARE(h->results.size(), std::size_t(1));
    QVERIFY(h->results.back().verdict.outcome == transactions::Outcome::BadChecksum);
    QCOMPARE(h->frontLamp(), QStringLiteral("red"));
    comm->deliver(bytes("FA250108+")); // station 8, 60 ms later
    QVERIFY(h->results.back().verdict.outcome == transactions::Outcome::Late);
    QCOMPARE(h->text(QStringLiteral("txtStationID")), QStringLiteral("1"));
    QVERIFY(h->results.back().address == std::nullopt);
}

// A request due right after the last byte heard waits until the line has been quiet for about
// four characters (2 ms above 19200 baud); on a line idle that long it goes out at once.
void TestReplyIntake::requestKeepsTheLinesSilence_data() {
    QTest::addColumn<int>("characterUs");
    QTest::addColumn<int>("quietUs");
    QTest::newRow("9600 baud") << 1145 << 4580;
    QTest::newRow("2400 baud") << 4583 << 18332;
    QTest::newRow("14400 baud") << 763 << 3052;
    QTest::newRow("19200 baud: the fixed quiet") << 572 << 2000;
    QTest::newRow("115200 baud") << 95 << 2000;
}

void TestReplyIntake::requestKeepsTheLinesSilence() {
    QFETCH(int, characterUs);
    QFETCH(int, quietUs);
    comm->character = std::chrono::microseconds(characterUs);
    QCOMPARE(h->engine.quietTime(), std::chrono::microseconds(quietUs));
    h->click(QStringLiteral("comDoOnce"));
    QCOMPARE(comm->sent().size(), 1); // an idle line: at once
    comm->deliver(bytes("010302002A+"));
    QElapsedTimer quiet;
    quiet.start();
    h->click(QStringLiteral("comDoOnce"));
    QCOMPARE(comm->sent().size(), 1); // held
    QVERIFY(h->engine.awaitingReply());
    h->engine.pollingTick();             // finds it waiting: nothing more goes out
    comm->deliver(bytes("010302002A+")); // heard meanwhile: late, and the silence starts again
    QVERIFY(h->results.back().verdict.outcome == transactions::Outcome::Late);
    quiet.start();
    QTRY_COMPARE(comm->sent().size(), 2);
    QVERIFY2(quiet.nsecsElapsed() >= qint64(quietUs) * 1000,
             qPrintable(QString::number(quiet.nsecsElapsed() / 1000)));
    comm->deliver(bytes("0103020063+"));
    QVERIFY(h->results.back().good());
    QCOMPARE(h->text(QStringLiteral("txtValue(0)")), QStringLiteral("99"));
}

// Lets the time a sensor on a wire takes pass, with nothing else happening meanwhile: the bytes
// delivered next come as late as a wire would bring them.
static void passOver(std::chrono::microseconds time) {
    QElapsedTimer clock;
    clock.start();
    while (clock.nsecsElapsed() < qint64(time.count()) * 1000) {
    }
}

// A pseudo-terminal that answers sooner than a wire at its rate could carry the request and
// the reply has no wire to keep quiet: the next request goes out at once, until a reply takes
// a wire's time again. A gateway answering as fast keeps the silence: a wire is behind it, at
// a rate that may be faster than the one set here.
void TestReplyIntake::replyAtOnceMeansNoWireToKeepQuiet_data() {
    QTest::addColumn<bool>("noWire");
    QTest::newRow("pseudo-terminal") << true;
    QTest::newRow("gateway") << false;
}

void TestReplyIntake::replyAtOnceMeansNoWireToKeepQuiet() {
    QFETCH(bool, noWire);
    comm->noWire = noWire;
    comm->character = std::chrono::microseconds(1145);
    h->click(QStringLiteral("comDoOnce"));
    comm->deliver(bytes("010302002A+"));
    QCOMPARE(h->engine.quietTime(), std::chrono::microseconds(noWire ? 0 : 4580));
    comm->noWire = false; // a serial port in its place keeps the silence from the start
    QCOMPARE(h->engine.quietTime(), std::chrono::microseconds(4580));
    comm->noWire = noWire;
    h->click(QStringLiteral("comDoOnce"));
    QCOMPARE(comm->sent().size(), noWire ? 2 : 1); // held where a wire may be
    QTRY_COMPARE(comm->sent().size(), 2);
    passOver(std::chrono::microseconds(15 * 1145)); // 8 + 7 characters on the wire
    comm->deliver(bytes("0103020063+"));
    QCOMPARE(h->text(QStringLiteral("txtValue(0)")), QStringLiteral("99"));
    QCOMPARE(h->engine.quietTime(), std::chrono::microseconds(4580));
    h->click(QStringLiteral("comDoOnce"));
    QCOMPARE(comm->sent().size(), 2); // held for the silence again
    QTRY_COMPARE(comm->sent().size(), 3);
}

// On a line with wire timing at 9600 baud the request takes 8.3 ms on the wire: a reply whose
// first byte comes sooner was under way before the request (a late reply to the one before) and
// is shown as late; the exchange waits on for its own.
void TestReplyIntake::replyBeginningBeforeTheRequestCouldArriveIsNotTheAnswer() {
    comm->character = std::chrono::microseconds(1145);
    comm->wireTiming = true;
    h->setText(QStringLiteral("txtsetValue(1)"), QStringLiteral("7"));
    h->click(QStringLiteral("cmdREAD(1)"));
    QElapsedTimer sent;
    sent.start();
    comm->deliver(bytes("0103020001+")); // at once: the reply to an earlier query of station 1
    QVERIFY(h->results.back().verdict.outcome == transactions::Outcome::Late);
    QVERIFY(h->engine.awaitingReply());
    QCOMPARE(h->text(QStringLiteral("txtsetValue(1)")), QStringLiteral("7"));
    QTRY_VERIFY(sent.elapsed() > 15);
    comm->deliver(bytes("01030201F4+"));
    QVERIFY(h->results.back().good());
    QVERIFY(h->results.back().wasWaiting);
    QCOMPARE(h->text(QStringLiteral("txtsetValue(1)")), QStringLiteral("500"));
}

// A reply may begin as soon as the request has left the wire, with no silence before it: the
// request's 8 bytes at the line's real character size. At 110 baud that is 727 ms for 8N1 and
// 800 ms for 8E1 and 8N2 (11 bits a character): bytes 760 ms after the request are a prompt
// slave's answer on the first line and were on their way before it on the others.
void TestReplyIntake::replyMayBeginOnceTheRequestHasLeftTheWire_data() {
    QTest::addColumn<int>("parity");
    QTest::addColumn<int>("stopBits");
    QTest::addColumn<bool>("leftover");
    QTest::newRow("8N1: answered")
        << int(QSerialPort::NoParity) << int(QSerialPort::OneStop) << false;
    QTest::newRow("8E1: a leftover")
        << int(QSerialPort::EvenParity) << int(QSerialPort::OneStop) << true;
    QTest::newRow("8N2: a leftover")
        << int(QSerialPort::NoParity) << int(QSerialPort::TwoStop) << true;
}

void TestReplyIntake::replyMayBeginOnceTheRequestHasLeftTheWire() {
    QFETCH(int, parity);
    QFETCH(int, stopBits);
    QFETCH(bool, leftover);
    QVERIFY(comm->setSettings(
        {110, QSerialPort::Parity(parity), QSerialPort::Data8, QSerialPort::StopBits(stopBits)}));
    comm->character = std::chrono::microseconds(100'000); // 11 bits at 110 baud
    comm->wireTiming = true;
    h->click(QStringLiteral("comDoOnce"));
    passOver(std::chrono::microseconds(760'000));
    comm->deliver(bytes("010302002A+"));
    QCOMPARE(h->results.back().verdict.outcome,
             leftover ? transactions::Outcome::Late : transactions::Outcome::Good);
    QCOMPARE(h->engine.awaitingReply(), leftover);
}

// Bytes that come after their exchange ended are shown as late and never decoded: a reply
// that checks fills no box and turns no failed exchange green.
void TestReplyIntake::lateReplyIsShownNeverDecoded() {
    h->setText(QStringLiteral("txtValue(0)"), QStringLiteral("7"));
    h->click(QStringLiteral("comDoOnce"));
    h->engine.replyTimedOut();
    QCOMPARE(h->frontLamp(), QStringLiteral("red"));
    comm->deliver(bytes("010302002A+"));
    QCOMPARE(h->text(QStringLiteral("txtState")), QStringLiteral(" 01 03 02 00 2A 39 9B"));
    QCOMPARE(h->text(QStringLiteral("txtValue(0)")), QStringLiteral("7"));
    QCOMPARE(h->colour(QStringLiteral("txtValue(0)")), QStringLiteral("grey"));
    QCOMPARE(h->frontLamp(), QStringLiteral("red"));
    QVERIFY2(h->outcome().contains(QStringLiteral("迟到")), qPrintable(h->outcome()));
    QVERIFY(h->results.back().verdict.outcome == transactions::Outcome::Late);
    QVERIFY(h->results.back().registers.empty());
    QVERIFY(h->engine.framer().pending().isEmpty());      // drained
    comm->deliver(QByteArray::fromHex("0103020063FFFF")); // stray bytes that do not check
    QVERIFY(h->results.back().verdict.outcome == transactions::Outcome::Late);
    QCOMPARE(h->text(QStringLiteral("txtValue(0)")), QStringLiteral("7"));
    h->click(QStringLiteral("cmdReadAdd")); // the next request is read as usual
    comm->deliver(bytes("FA25010C+"));
    QCOMPARE(h->results.back().address, std::optional<std::uint8_t>(12));
    QVERIFY(h->results.back().registers.empty());
}

void TestReplyIntake::replyTimeRunsOutAfterOneSecond() {
    h->click(QStringLiteral("comDoOnce"));
    QVERIFY(h->engine.awaitingReply());
    QTRY_VERIFY_WITH_TIMEOUT(!h->engine.awaitingReply(), 3000);
    QCOMPARE(h->frontLamp(), QStringLiteral("red"));
    QVERIFY(h->outcome().contains(QStringLiteral("1秒内无回复")));
}

// A reply 40 ms inside the reply time is taken; 40 ms after it, the exchange has already ended
// without a reply. A coarse timer misses both by up to 50 ms either way.
void TestReplyIntake::replyTimeIsKeptToTheMillisecond() {
    h->click(QStringLiteral("comDoOnce"));
    QTimer::singleShot(960, Qt::PreciseTimer, comm,
                       [this] { comm->deliver(bytes("010302002A+")); });
    QTRY_VERIFY_WITH_TIMEOUT(!h->engine.awaitingReply(), 3000);
    QCOMPARE(h->frontLamp(), QStringLiteral("green"));

    h->click(QStringLiteral("comDoOnce"));
    std::optional<QString> outcomeAt1040;
    QTimer::singleShot(1040, Qt::PreciseTimer, comm, [&] { outcomeAt1040 = h->outcome(); });
    QTRY_VERIFY_WITH_TIMEOUT(outcomeAt1040.has_value(), 3000);
    QVERIFY2(outcomeAt1040->contains(QStringLiteral("1秒内无回复")), qPrintable(*outcomeAt1040));
}

// Every request on a closed port ends at once, with the reason; nothing goes out. "lost": the
// device went away while a data query waited for its reply, which ends that exchange too.
void TestReplyIntake::closedPortEndsTheRequestAtOnce_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<bool>("lost");
    const QList<std::pair<const char *, QStringList>> requests = {
        {"comDoOnce", {}},
        {"cmdREAD(1)", {}},
        {"cmdSet(1)", {"txtsetValue(1)=500"}},
        {"cmdReadAdd", {}},
        {"cmdChangeID", {"txtSetID(1)=2"}},
    };
    for (const auto &[button, fields] : requests) {
        QTest::addRow("%s, port closed", button) << QString::fromLatin1(button) << fields << false;
        QTest::addRow("%s, device lost", button) << QString::fromLatin1(button) << fields << true;
    }
}

void TestReplyIntake::closedPortEndsTheRequestAtOnce() {
    QFETCH(QString, button);
    QFETCH(QStringList, fields);
    QFETCH(bool, lost);
    if (lost) {
        h->click(QStringLiteral("comDoOnce"));
        comm->forceOpen(false); // the component closes the port before it tells
        comm->loseDevice();
        QVERIFY(!h->engine.awaitingReply());
        QVERIFY2(h->outcome().contains(QStringLiteral("已断开")), qPrintable(h->outcome()));
    } else {
        comm->forceOpen(false);
    }
    for (const QString &field : fields)
        h->setText(field.section(u'=', 0, 0), field.section(u'=', 1));
    comm->clearSent();
    h->click(button);
    QVERIFY(comm->sent().isEmpty());
    QVERIFY(!h->engine.awaitingReply());
    QCOMPARE(h->frontLamp(), QStringLiteral("red"));
    const QString reason = lost ? QStringLiteral("串口设备已断开") : QStringLiteral("串口未打开");
    QVERIFY2(h->outcome().contains(reason), qPrintable(h->outcome()));
}

// The result is the reply's own values: numbers, not box texts.
void TestReplyIntake::resultCarriesWhatTheReplySaid() {
    h->setText(QStringLiteral("txtDataLength"), QStringLiteral("2"));
    h->setText(QStringLiteral("txtStartID"),
               QStringLiteral("2")); // moves the boxes, not the values
    h->click(QStringLiteral("comDoOnce"));
    const QByteArray reply = bytes("010304002A2710+");
    comm->deliver(reply);
    QCOMPARE(h->results.size(), std::size_t(1));
    const transactions::Result &result = h->results.back();
    QVERIFY(result.good());
    QVERIFY(result.wasWaiting);
    QCOMPARE(result.reply, reply);
    QCOMPARE(result.registers, (std::vector<std::uint16_t>{42, 10000}));
    QCOMPARE(result.request.count, 2);
    QCOMPARE(h->text(QStringLiteral("txtValue(2)")), QStringLiteral("0.0042"));

    h->click(QStringLiteral("cmdReadAdd"));
    comm->deliver(bytes("FA25010C+"));
    QCOMPARE(h->results.back().address, std::optional<std::uint8_t>(12));
    QVERIFY(h->results.back().registers.empty());
}

// The response time is the reply's first byte, however long the rest takes; a request that
// hears nothing has none.
void TestReplyIntake::responseTimeRunsToTheRepliesFirstByte() {
    h->click(QStringLiteral("comDoOnce"));
    const QByteArray reply = bytes("010302002A+");
    QElapsedTimer sent;
    sent.start();
    comm->deliver(reply.left(3));
    QTimer::singleShot(150, comm, [this, reply] { comm->deliver(reply.mid(3)); });
    QTRY_COMPARE(h->results.size(), std::size_t(1));
    const qint64 whole = sent.elapsed();
    QVERIFY(h->results.back().good());
    const auto response = h->results.back().responseTime;
    QVERIFY(response.has_value());
    QVERIFY2(whole >= 150 && response->count() < (whole - 100) * 1000,
             qPrintable(QStringLiteral("%1 us of %2 ms").arg(response->count()).arg(whole)));

    h->results.clear();
    h->engine.setReplyTime(std::chrono::milliseconds(50));
    h->click(QStringLiteral("comDoOnce"));
    QTRY_COMPARE(h->results.size(), std::size_t(1));
    QVERIFY(!h->results.back().good());
    QVERIFY(!h->results.back().responseTime.has_value());
}

// A gateway's stream may bring the reply and another frame in one piece: each is judged for
// what it is, the reply decoded, the other shown late or as another station's.
void TestReplyIntake::framesThatCameTogetherAreJudgedOneByOne() {
    h->click(QStringLiteral("comDoOnce"));
    comm->deliver(bytes("010302002A+") + bytes("0703020063+"));
    QCOMPARE(h->text(QStringLiteral("txtValue(0)")), QStringLiteral("42"));
    QVERIFY(std::any_of(h->results.begin(), h->results.end(),
                        [](const transactions::Result &r) { return r.good() && r.wasWaiting; }));
    QCOMPARE(h->results.back().verdict.outcome, transactions::Outcome::Late);
    h->results.clear();
    h->click(QStringLiteral("comDoOnce"));
    comm->deliver(bytes("0703020063+") + bytes("0103020063+"));
    QCOMPARE(h->foreign.size(), std::size_t(1));
    QCOMPARE(h->foreign.back().outcome, transactions::Outcome::OtherStation);
    QVERIFY(h->results.back().good());
    QCOMPARE(h->text(QStringLiteral("txtValue(0)")), QStringLiteral("99"));
}

// One exchange, one result that ends it; a reply that comes after its time is reported late,
// and ends no exchange.
void TestReplyIntake::exchangeEndsOnceAndLateBytesEndNone() {
    using State = transactions::Exchange::State;
    h->click(QStringLiteral("comDoOnce"));
    QVERIFY(h->engine.exchange()->state() == State::Waiting);
    h->engine.replyTimedOut();
    QVERIFY(h->engine.exchange()->state() == State::Ended);
    h->engine.replyTimedOut(); // over already: nothing more
    QCOMPARE(h->results.size(), std::size_t(1));
    QVERIFY(h->results.back().wasWaiting);
    QVERIFY(h->results.back().verdict.outcome == transactions::Outcome::NoReply);
    comm->deliver(bytes("010302002A+"));
    QCOMPARE(h->results.size(), std::size_t(2));
    QVERIFY(h->results.back().verdict.outcome == transactions::Outcome::Late);
    QVERIFY(!h->results.back().wasWaiting);
}

// The reply timer belongs to its exchange: once a newer exchange has started, the older
// one's time running out ends nothing, and the newer one keeps its own full reply time.
void TestReplyIntake::staleReplyTimerEndsNothing() {
    h->engine.setReplyTime(std::chrono::milliseconds(60));
    h->click(QStringLiteral("comDoOnce"));
    const transactions::Exchange *first = h->engine.exchange();
    QSignalSpy firstOver(first, &transactions::Exchange::replyTimeOver);
    h->click(QStringLiteral("comDoOnce")); // ends the first, unanswered
    QCOMPARE(h->results.size(), std::size_t(1));
    QVERIFY(h->results.back().verdict.outcome == transactions::Outcome::Unanswered);
    QSignalSpy secondOver(h->engine.exchange(), &transactions::Exchange::replyTimeOver);
    QVERIFY(secondOver.wait(1000));
    QCOMPARE(firstOver.size(), 0);
    QCOMPARE(h->results.size(), std::size_t(2));
    QVERIFY(h->results.back().verdict.outcome == transactions::Outcome::NoReply);
}

QTEST_MAIN(TestReplyIntake)
#include "tst_reply_intake.moc"
