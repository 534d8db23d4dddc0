/*
 * Fills window fields, clicks buttons on a test rig and checks what the engine sends to a fake
 * serial component and shows in the window. The tables cover the frames built from accepted input,
 * the input refused with a message, the behaviour when the port is closed, and the replies that do
 * or do not confirm an address change. Every test function and data row starts with a new rig, so
 * rows rely on its default field texts and give only the fields that differ. Fields must be set
 * before the click, because the click reads them.
 */
#include "engine_rig.h"
#include "fake_serial_component.h"
#include "forms/messages.h"

#include <QTest>

using testsupport::EngineRig;
using testsupport::FakeSerialComponent;
namespace msg = forms::messages;

// Parameter read and write, address read and change, on the engine alone.
class TestParametersAddress : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs init and cleanup around every test function and every data row, so no row sees
    // fields, logs or exchanges left by another.
    void init();
    void cleanup();
    // Qt Test pairs a slot with its table by name: renaming one without its _data partner leaves
    // QFETCH with no columns.
    void frames_data();
    void frames();
    void refusals_data();
    void refusals();
    void parameterReadOnAClosedPort();
    void requestsThatTransmitOnAClosedPort_data();
    void requestsThatTransmitOnAClosedPort();
    void writeOrderOfOperations();
    void addressChangeReplies_data();
    void addressChangeReplies();

private:
    void setFields(const QStringList &fields);
    std::unique_ptr<EngineRig> h;
    // Borrowed from h, not owned; valid only from init until cleanup resets the rig.
    FakeSerialComponent *comm = nullptr;
};

void TestParametersAddress::init() {
    h = std::make_unique<EngineRig>();
    comm = &h->comm;
    h->openAsAfterStartUp();
}

void TestParametersAddress::cleanup() {
    h.reset();
}

// Each entry is "name=text", split at the first equals sign. Nothing after the sign, as in
// "txtsetValue(0)=", empties the field, and further equals signs stay in the text.
void TestParametersAddress::setFields(const QStringList &fields) {
    for (const QString &field : fields)
        h->setText(field.section(u'=', 0, 0), field.section(u'=', 1));
}

void TestParametersAddress::frames_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QByteArray>("frame");
    // The number of bytes the framer waits for before it looks at a reply.
    QTest::addColumn<int>("threshold");
    // 2 is a parameter read and 3 a parameter write; 5 covers both address requests, which
    // frames() tells apart by the button.
    QTest::addColumn<int>("kind");
    using F = QStringList;
    // The register read is the start field plus the row plus 1: row 0 from start 0 reads 0001, row
    // 1 reads 0002, row 0 from start 2 reads 0003. A reply with one register takes 7 bytes:
    // station, function, byte count, two of data, two of checksum.
    QTest::newRow("read row 0") << "cmdREAD(0)" << F{} << QByteArray("010300010001D5CA") << 7 << 2;
    QTest::newRow("read row 1") << "cmdREAD(1)" << F{} << QByteArray("01030002000125CA") << 7 << 2;
    QTest::newRow("read row 0 from start 2")
        << "cmdREAD(0)" << F{"txtStartID=2"} << QByteArray("010300030001740A") << 7 << 2;
    QTest::newRow("read row 0 from start 2.5")
        << "cmdREAD(0)" << F{"txtStartID=2.5"} << QByteArray("010300030001740A") << 7 << 2;
    QTest::newRow("read hidden row 4")
        << "cmdREAD(4)" << F{} << QByteArray("010300050001940B") << 7 << 2;
    // A read takes a station that is not a number as 0 and still transmits; a write with the same
    // text is refused, see refusals_data().
    QTest::newRow("read with station abc sends station 0")
        << "cmdREAD(0)" << F{"txtStationID=abc"} << QByteArray("000300010001D41B") << 7 << 2;
    // Row 0 is sent multiplied by 10000, so 1.0000 becomes 10000 (2710 hex) and 6 becomes 60000
    // (EA60). The register written is 0A01 plus the row.
    QTest::newRow("write row 0 1.0000")
        << "cmdSet(0)" << F{} << QByteArray("01060A012710C1EE") << 8 << 3;
    QTest::newRow("write row 0 0.2")
        << "cmdSet(0)" << F{"txtsetValue(0)=0.2"} << QByteArray("01060A0107D0D87E") << 8 << 3;
    QTest::newRow("write row 0 6")
        << "cmdSet(0)" << F{"txtsetValue(0)=6"} << QByteArray("01060A01EA60949A") << 8 << 3;
    // Scaled to -65536, which wraps to 0 and is accepted here, whereas a plain -65536 in row 1 is
    // refused.
    QTest::newRow("write row 0 -6.5536 is 0")
        << "cmdSet(0)" << F{"txtsetValue(0)=-6.5536"} << QByteArray("01060A010000DBD2") << 8 << 3;
    QTest::newRow("write row 1 500")
        << "cmdSet(1)" << F{"txtsetValue(1)=500"} << QByteArray("01060A0201F42BC5") << 8 << 3;
    // Negative values are sent with 65536 added: -100 becomes 65436 (FF9C) and -65535 becomes 1.
    QTest::newRow("write row 1 -100")
        << "cmdSet(1)" << F{"txtsetValue(1)=-100"} << QByteArray("01060A02FF9C6A4B") << 8 << 3;
    QTest::newRow("write row 1 -65535")
        << "cmdSet(1)" << F{"txtsetValue(1)=-65535"} << QByteArray("01060A020001EA12") << 8 << 3;
    // Halves round to the even neighbour, so 2.5 sends 2 while 3.5 sends 4.
    QTest::newRow("write row 1 2.5 to even")
        << "cmdSet(1)" << F{"txtsetValue(1)=2.5"} << QByteArray("01060A020002AA13") << 8 << 3;
    QTest::newRow("write row 1 3.5 to even")
        << "cmdSet(1)" << F{"txtsetValue(1)=3.5"} << QByteArray("01060A0200042A11") << 8 << 3;
    QTest::newRow("write hidden row 2 65535")
        << "cmdSet(2)" << F{"txtsetValue(2)=65535"} << QByteArray("01060A03FFFF7BA2") << 8 << 3;
    QTest::newRow("write hidden row 4")
        << "cmdSet(4)" << F{} << QByteArray("01060A0500015BD3") << 8 << 3;
    // The address request is a fixed frame: the station and function fields, even an unusable "x",
    // have no effect on it.
    QTest::newRow("address read") << "cmdReadAdd" << F{"txtStationID=9", "txtFunID=x"}
                                  << QByteArray("FA250200000199FE") << 6 << 5;
    // The frame goes to the old address and writes the new one to register 0B00. The old address
    // comes from txtSetID(0), which is 1 by default.
    QTest::newRow("change 1 to 2")
        << "cmdChangeID" << F{"txtSetID(1)=2"} << QByteArray("01060B0000020A2F") << 6 << 5;
    QTest::newRow("change 1 to 35")
        << "cmdChangeID" << F{"txtSetID(1)=35"} << QByteArray("01060B000023CA37") << 6 << 5;
    // The limit of 35 holds for the new address only; an old address of 200 is accepted.
    QTest::newRow("change 200 to 5") << "cmdChangeID" << F{"txtSetID(0)=200", "txtSetID(1)=5"}
                                     << QByteArray("C8060B0000055A74") << 6 << 5;
    // Addresses drop their fraction, 2.9 to 2 and 5.7 to 5, unlike written values, which are
    // rounded.
    QTest::newRow("change 2.9 to 5.7") << "cmdChangeID" << F{"txtSetID(0)=2.9", "txtSetID(1)=5.7"}
                                       << QByteArray("02060B0000054BDE") << 6 << 5;
}

void TestParametersAddress::frames() {
    QFETCH(QString, button);
    QFETCH(QStringList, fields);
    QFETCH(QByteArray, frame);
    QFETCH(int, threshold);
    QFETCH(int, kind);
    setFields(fields);
    h->click(button);
    // value(0) gives an empty array when nothing was sent, so the row fails on the comparison
    // instead of reading past the end of the list.
    QCOMPARE(comm->sent().value(0).toHex().toUpper(), frame);
    QCOMPARE(h->exchangesStarted, 1);
    QCOMPARE(h->engine.framer().awaitedLength(), threshold);
    using transactions::RequestKind;
    const RequestKind sent = kind == 2                 ? RequestKind::ParameterRead
                             : kind == 3               ? RequestKind::ParameterWrite
                             : button == u"cmdReadAdd" ? RequestKind::AddressRead
                                                       : RequestKind::AddressChange;
    // Must come before the next check, which dereferences the exchange; QVERIFY leaves the
    // function when it fails.
    QVERIFY(h->engine.exchange());
    QVERIFY(h->engine.exchange()->request().kind == sent);
    QCOMPARE(h->text(QStringLiteral("txtCommand")).remove(u' '), QString::fromLatin1(frame));
    // Eight bytes, each shown as two digits and a space, the last one included.
    QCOMPARE(h->text(QStringLiteral("txtCommand")).size(), 24);
    QCOMPARE(h->frontLamp(), kind == 2 ? QStringLiteral("yellow") : QStringLiteral("green"));
    QVERIFY(h->messages.shown.isEmpty());
}

// Each refusal shows its message and leaves the window and the component untouched.
void TestParametersAddress::refusals_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QString>("message");
    using F = QStringList;
    QTest::newRow("write 65536") << "cmdSet(1)" << F{"txtsetValue(1)=65536"} << msg::kValueWrong;
    QTest::newRow("write -65536") << "cmdSet(1)" << F{"txtsetValue(1)=-65536"} << msg::kValueWrong;
    // The range is checked before rounding: 65535.4 would round to 65535, yet it is refused.
    QTest::newRow("write 65535.4 past the range")
        << "cmdSet(3)" << F{"txtsetValue(3)=65535.4"} << msg::kValueWrong;
    QTest::newRow("write row 0 7") << "cmdSet(0)" << F{"txtsetValue(0)=7"} << msg::kValueWrong;
    QTest::newRow("write row 0 -7") << "cmdSet(0)" << F{"txtsetValue(0)=-7"} << msg::kValueWrong;
    // 65536 is added before rounding: 65535.7 then rounds to 65536, which no longer fits in 16
    // bits.
    QTest::newRow("write row 1 -0.3 rounds to 65536")
        << "cmdSet(1)" << F{"txtsetValue(1)=-0.3"} << msg::kValueWrong;
    QTest::newRow("write abc") << "cmdSet(1)" << F{"txtsetValue(1)=abc"} << msg::kValueWrong;
    QTest::newRow("write empty") << "cmdSet(0)" << F{"txtsetValue(0)="} << msg::kValueWrong;
    QTest::newRow("write with station abc")
        << "cmdSet(1)" << F{"txtStationID=abc"} << msg::kStationFormat;
    QTest::newRow("write with station 300")
        << "cmdSet(1)" << F{"txtStationID=300"} << msg::kStationFormat;
    QTest::newRow("change 1 to 36") << "cmdChangeID" << F{"txtSetID(1)=36"} << msg::kAddressAbove35;
    QTest::newRow("change 0 to 5")
        << "cmdChangeID" << F{"txtSetID(0)=0", "txtSetID(1)=5"} << msg::kAddressZero;
    QTest::newRow("change 5 to 0")
        << "cmdChangeID" << F{"txtSetID(0)=5", "txtSetID(1)=0"} << msg::kAddressZero;
    // The zero check comes before the limit of 35, so only one of the two faults is reported.
    QTest::newRow("change 0 to 36 reports the zero")
        << "cmdChangeID" << F{"txtSetID(0)=0", "txtSetID(1)=36"} << msg::kAddressZero;
    // The fraction is dropped first, so 0.5 counts as address 0. Negative addresses and an old
    // address of 300 get the same message.
    QTest::newRow("change 0.5 to 5")
        << "cmdChangeID" << F{"txtSetID(0)=0.5", "txtSetID(1)=5"} << msg::kAddressZero;
    QTest::newRow("change -1 to 5")
        << "cmdChangeID" << F{"txtSetID(0)=-1", "txtSetID(1)=5"} << msg::kAddressZero;
    QTest::newRow("change 300 to 5")
        << "cmdChangeID" << F{"txtSetID(0)=300", "txtSetID(1)=5"} << msg::kAddressZero;
    QTest::newRow("change 5 to -3")
        << "cmdChangeID" << F{"txtSetID(0)=5", "txtSetID(1)=-3"} << msg::kAddressZero;
    // Both fields are bad, but the old address is examined first and only its message appears.
    QTest::newRow("change abc to x")
        << "cmdChangeID" << F{"txtSetID(0)=abc", "txtSetID(1)=x"} << msg::kOldAddressFormat;
    QTest::newRow("change empty to 5")
        << "cmdChangeID" << F{"txtSetID(0)=", "txtSetID(1)=5"} << msg::kOldAddressFormat;
    QTest::newRow("change 1 to abc")
        << "cmdChangeID" << F{"txtSetID(1)=abc"} << msg::kNewAddressFormat;
}

void TestParametersAddress::refusals() {
    QFETCH(QString, button);
    QFETCH(QStringList, fields);
    QFETCH(QString, message);
    setFields(fields);
    // Known texts in both fields, so that a refusal that cleared or rewrote either of them would
    // show.
    h->setText(QStringLiteral("txtCommand"), QStringLiteral("previous"));
    h->setText(QStringLiteral("txtState"), QStringLiteral("reply"));
    h->click(button);
    QCOMPARE(h->messages.texts(), QStringList{message});
    // An empty log means that the refusal comes before the component is even asked whether its
    // port is open.
    QVERIFY(comm->log().isEmpty());
    QCOMPARE(h->text(QStringLiteral("txtCommand")), QStringLiteral("previous"));
    QCOMPARE(h->text(QStringLiteral("txtState")), QStringLiteral("reply"));
    QVERIFY(!h->engine.exchange());
    QCOMPARE(h->frontLamp(), QStringLiteral("red"));
}

void TestParametersAddress::parameterReadOnAClosedPort() {
    comm->forceOpen(false);
    h->setText(QStringLiteral("txtState"), QStringLiteral("reply"));
    h->click(QStringLiteral("cmdREAD(1)"));
    QCOMPARE(h->messages.texts(), QStringList{msg::kPortNotOpen});
    QVERIFY(!h->state.PortReady);
    QCOMPARE(h->text(QStringLiteral("txtCommand")), QString());
    QCOMPARE(h->text(QStringLiteral("txtState")), QString());
    QCOMPARE(h->frontLamp(), QStringLiteral("red"));
    QVERIFY(comm->sent().isEmpty());
    QCOMPARE(h->exchangesStarted, 0);
    // The read asks for the port state first and stops there: it neither discards input nor shows
    // an echo, and PortReady is cleared. Writes and address requests behave differently, see the
    // next test.
    QCOMPARE(comm->log(), QStringList{"PortOpen?"});
}

// The write and the address requests show their echo, then find the port closed: red light,
// nothing sent, no message, PortReady as it was.
void TestParametersAddress::requestsThatTransmitOnAClosedPort_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("echo");
    QTest::addColumn<int>("threshold");
    QTest::newRow("write") << "cmdSet(0)"
                           << "01 06 0A 01 27 10 C1 EE " << 8;
    QTest::newRow("address read") << "cmdReadAdd"
                                  << "FA 25 02 00 00 01 99 FE " << 6;
    QTest::newRow("address change") << "cmdChangeID"
                                    << "01 06 0B 00 00 01 4A 2E " << 6;
}

void TestParametersAddress::requestsThatTransmitOnAClosedPort() {
    QFETCH(QString, button);
    QFETCH(QString, echo);
    QFETCH(int, threshold);
    comm->forceOpen(false);
    h->setText(QStringLiteral("txtState"), QStringLiteral("reply"));
    h->click(button);
    QVERIFY(h->messages.shown.isEmpty());
    QCOMPARE(h->text(QStringLiteral("txtCommand")), echo);
    QCOMPARE(h->text(QStringLiteral("txtState")), QString());
    QVERIFY(!h->engine.exchange());
    QCOMPARE(h->frontLamp(), QStringLiteral("red"));
    QVERIFY(h->state.PortReady);
    QVERIFY(comm->log().filter(QStringLiteral("Output=")).isEmpty());
    QCOMPARE(h->exchangesStarted, 0);
    // The awaited length is already set when the port is found closed, so it changes although no
    // exchange starts.
    QCOMPARE(h->engine.framer().awaitedLength(), threshold);
}

void TestParametersAddress::writeOrderOfOperations() {
    h->click(QStringLiteral("cmdSet(1)"));
    // Old input has to be discarded before the frame goes out; discarding it afterwards could
    // throw away the start of the reply.
    QVERIFY(testsupport::happensInOrder(
        comm->log(), {"discardInput", "PortOpen?", "Output=01 06 0A 02 00 00 2B D2"}));
    QCOMPARE(h->engine.exchange()->request().replyLength, 8); // the whole echo
    QCOMPARE(h->engine.exchange()->request().reg, 0x0A02);
}

// Changing station 1 to 5: the sensor's own reply and a standard echo of the write, from the
// old or the new station, whole or in pieces, all confirm the change, and the present
// address follows; an echo that does not match the write does not.
void TestParametersAddress::addressChangeReplies_data() {
    QTest::addColumn<QByteArrayList>("pieces"); // hex, delivered one after another
    QTest::addColumn<bool>("confirmed");
    using P = QByteArrayList;
    // The sensor's own reply is 6 bytes long and comes from the new station, 5. This is why the
    // awaited length is 6 although an echo has 8.
    QTest::newRow("own reply") << P{"05060105217A"} << true;
    QTest::newRow("echo from the old station") << P{"01060B0000054BED"} << true;
    QTest::newRow("echo from the new station") << P{"05060B0000054A69"} << true;
    // The second piece brings the total to 6 bytes, the awaited length, with the checksum still to
    // come; the engine must go on collecting and not reject the part it has.
    QTest::newRow("echo in pieces") << P{"01060B0000", "05", "4B", "ED"} << true;
    QTest::newRow("echo of another address") << P{"01060B0000060BEC"} << false;
    // Station 7 is neither the old address 1 nor the new address 5.
    QTest::newRow("echo from a third station") << P{"07060B0000054B8B"} << false;
}

void TestParametersAddress::addressChangeReplies() {
    QFETCH(QByteArrayList, pieces);
    QFETCH(bool, confirmed);
    setFields({"txtSetID(0)=1", "txtSetID(1)=5"});
    h->click(QStringLiteral("cmdChangeID"));
    QCOMPARE(comm->sent().last(), QByteArray::fromHex("01060B0000054BED"));
    for (const QByteArray &piece : pieces)
        comm->deliver(QByteArray::fromHex(piece));
    if (!confirmed) // not the reply: the exchange waits for its own until its time runs out
        h->engine.replyTimedOut();
    // Exactly one result, even when the reply arrives in four pieces.
    QCOMPARE(h->results.size(), std::size_t(1));
    QCOMPARE(h->results.back().good(), confirmed);
    if (confirmed)
        QCOMPARE(h->results.back().reply, QByteArray::fromHex(pieces.join()));
    // Only a confirmed change moves the present address and the station field to 5; otherwise both
    // stay at 1, where the sensor was last known to answer.
    QCOMPARE(h->text(QStringLiteral("txtSetID(0)")), confirmed ? QStringLiteral("5") : "1");
    QCOMPARE(h->text(QStringLiteral("txtStationID")), confirmed ? QStringLiteral("5") : "1");
    QCOMPARE(h->frontLamp(), confirmed ? QStringLiteral("green") : "red");
    QCOMPARE(h->engine.lineEventCount(), 1); // counted once, however the reply came
    QVERIFY(!h->engine.awaitingReply());
}

QTEST_MAIN(TestParametersAddress)
#include "tst_parameters_address.moc"
