#include "codec/frame.h"
#include "forms/messages.h"
#include "harness.h"
#include "link/qt_serial_component.h"
#include "pty_pair.h"
#include "sim_process.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using testsupport::Harness;
using testsupport::PtyPair;

// The whole tool, window and QSerialPort component, against a device played on a pty.
class TestPtyRoundTrip : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void startUpOpensTheStoredPort();
    void queryAndReplyThenUnpluggedDevice();
    void parameterAndAddressReplies();
    void frameByFrame_data();
    void frameByFrame();
    void silenceOnlyWhereAWireCouldNoticeIt();

private:
    PtyPair *pty = nullptr;
    std::unique_ptr<testsupport::DeviceTool> tool;
    seriallink::QtSerialComponent *comm = nullptr;
    Harness *h = nullptr;
};

void TestPtyRoundTrip::init() {
    pty = new PtyPair;
    QVERIFY(pty->isValid());
    tool = std::make_unique<testsupport::DeviceTool>(pty->slavePath(), 19200);
    comm = &tool->comm;
    h = &tool->h;
}

void TestPtyRoundTrip::cleanup() {
    tool.reset();
    delete pty;
}

void TestPtyRoundTrip::startUpOpensTheStoredPort() {
    QCOMPARE(comm->PortOpen(), std::optional<bool>(true));
    QCOMPARE(comm->deviceName(), pty->slavePath());
    QCOMPARE(pty->lineSettings(), QStringLiteral("19200 8N1"));
    QVERIFY(h->state().PortReady);
    QCOMPARE(h->text(QStringLiteral("txtStationID")), QStringLiteral("1"));
    QVERIFY(h->messages.shown.isEmpty());
}

namespace {

// Queries one after the other, each clicked the moment the last one's exchange has ended: how
// many the line's silence held back (-1 when a reply did not come).
int heldOf(int queries, Harness &h, seriallink::SerialComponent &comm) {
    QSignalSpy heard(&comm, &seriallink::SerialComponent::bytesArrived);
    QPushButton *once = h.window().button(QStringLiteral("comDoOnce"));
    int held = 0;
    for (int i = 0; i < queries; ++i) {
        once->click();
        const transactions::Exchange *exchange = h.session.transactions().exchange();
        held += exchange && exchange->state() == transactions::Exchange::State::Idle;
        while (h.session.transactions().awaitingReply())
            if (!heard.wait(5000))
                return -1;
    }
    return held;
}

} // namespace

// A pseudo-terminal answered at once carries no wire: a reply that came sooner than the
// request and it could cross one at the line's rate means no silence is kept before the next
// request (the first reply may be slow: the sensor's process is only waking up). A virtual line
// that times its bytes as a wire does is kept silent as a serial port is: every request after
// the first is held for it.
void TestPtyRoundTrip::silenceOnlyWhereAWireCouldNoticeIt() {
    testsupport::SimProcess prompt({"--lux", "42"});
    testsupport::DeviceTool instant(prompt.path(), 9600);
    const int heldOnThePty = heldOf(10, instant.h, instant.comm);
    QVERIFY2(heldOnThePty >= 0 && heldOnThePty <= 3, qPrintable(QString::number(heldOnThePty)));
    QCOMPARE(instant.h.text(QStringLiteral("txtValue(0)")), QStringLiteral("42"));

    testsupport::SimProcess timed({"--line", "--baud", "9600", "--lux", "1234"});
    testsupport::DeviceTool wired(timed.path(), 9600);
    QCOMPARE(heldOf(10, wired.h, wired.comm), 9);
    QCOMPARE(wired.h.text(QStringLiteral("txtValue(0)")), QStringLiteral("1234"));
}

void TestPtyRoundTrip::queryAndReplyThenUnpluggedDevice() {
    h->click(QStringLiteral("comDoOnce"));
    QTRY_COMPARE(pty->received(), QByteArray::fromHex("010300000001840A"));
    QCOMPARE(h->frontLamp(), QStringLiteral("yellow"));
    pty->write(QByteArray::fromHex("010302002A399B"));
    QTRY_COMPARE(h->text(QStringLiteral("txtValue(0)")), QStringLiteral("42"));
    QCOMPARE(h->frontLamp(), QStringLiteral("green"));
    QCOMPARE(h->text(QStringLiteral("txtState")), QStringLiteral(" 01 03 02 00 2A 39 9B"));

    pty->closeMaster();
    QTRY_COMPARE(comm->PortOpen(), std::optional<bool>(false));
    h->click(QStringLiteral("comDoOnce"));
    // The message as it always was, then the device and that it went away.
    QCOMPARE(h->messages.texts(), QStringList{forms::messages::kPortNotOpen + u'\n' +
                                              pty->slavePath() + QStringLiteral("：设备已断开")});
    QCOMPARE(h->frontLamp(), QStringLiteral("red"));
    QVERIFY(!h->state().PortReady);
}

void TestPtyRoundTrip::parameterAndAddressReplies() {
    h->click(QStringLiteral("cmdREAD(0)"));
    QTRY_COMPARE(pty->received(), QByteArray::fromHex("010300010001D5CA"));
    pty->takeReceived();
    const QByteArray scale = codec::withChecksum(QByteArray::fromHex("0103022710"));
    pty->write(scale.left(5)); // the reply in two pieces
    pty->write(scale.mid(5));
    QTRY_COMPARE(h->text(QStringLiteral("txtsetValue(0)")), QStringLiteral("1.0000"));

    h->click(QStringLiteral("cmdReadAdd"));
    QTRY_COMPARE(pty->received(), QByteArray::fromHex("FA250200000199FE"));
    pty->write(codec::withChecksum(QByteArray::fromHex("FA25010C")));
    QTRY_COMPARE(h->text(QStringLiteral("txtStationID")), QStringLiteral("12"));
    QCOMPARE(h->text(QStringLiteral("txtSetID(0)")), QStringLiteral("12"));
    QCOMPARE(h->frontLamp(), QStringLiteral("green"));
}

// Every request of the window goes out byte-exact through the real component.
void TestPtyRoundTrip::frameByFrame_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QByteArray>("frame");
    QTest::newRow("read row 1") << "cmdREAD(1)" << QStringList{} << QByteArray("01030002000125CA");
    QTest::newRow("write row 0 1.0000")
        << "cmdSet(0)" << QStringList{} << QByteArray("01060A012710C1EE");
    QTest::newRow("write row 1 500")
        << "cmdSet(1)" << QStringList{"txtsetValue(1)=500"} << QByteArray("01060A0201F42BC5");
    QTest::newRow("change 1 to 2")
        << "cmdChangeID" << QStringList{"txtSetID(1)=2"} << QByteArray("01060B0000020A2F");
}

void TestPtyRoundTrip::frameByFrame() {
    QFETCH(QString, button);
    QFETCH(QStringList, fields);
    QFETCH(QByteArray, frame);
    for (const QString &field : fields)
        h->setText(field.section(u'=', 0, 0), field.section(u'=', 1));
    h->click(button);
    QTRY_COMPARE(pty->received().toHex().toUpper(), frame);
    QVERIFY(h->messages.shown.isEmpty());
}

QTEST_MAIN(TestPtyRoundTrip)
#include "tst_pty_round_trip.moc"
