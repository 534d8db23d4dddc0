#include "codec/frame.h"
#include "engine_rig.h"
#include "fake_serial_component.h"
#include "forms/messages.h"
#include "harness.h"
#include "link/qt_serial_component.h"
#include "pty_responder.h"

#include <QSignalSpy>
#include <QTest>
#include <vector>

using testsupport::FakeSerialComponent;
using testsupport::Harness;
namespace msg = forms::messages;

namespace {

// A register reply [01 03 02 hi lo crc-lo crc-hi], checksummed so that a real master would
// take it too.
QByteArray registerReply(std::uint16_t value) {
    return codec::withChecksum(QByteArray::fromHex("010302") + char(value >> 8) +
                               char(value & 0xFF));
}

} // namespace

class TestPolling : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void period_data();
    void period();
    void refusedPeriodKeepsPollingAsItWas();
    void stopKeepsEverythingElse();
    void tickReplacesALengthThatIsNotANumber();
    void pollCounterWraps_data();
    void pollCounterWraps();
    void closedPortFreezesAndPortChoiceResumes();
    void notReadyFromTheStartSendsNothing();
    void ticksDuringAMessageBoxDoNothing();
    void tickWhileWaitingSendsNothing();
    void refusedFieldStopsPollingAfterOneMessage();
    void everyReplyIsDecodedOverAPty();

private:
    void tick() { h->tick(); }
    // Polls until the poll counter shows count.
    void pollUpTo(long long count);
    std::unique_ptr<testsupport::EngineRig> h;
    FakeSerialComponent *comm = nullptr;
};

void TestPolling::init() {
    h = std::make_unique<testsupport::EngineRig>();
    comm = &h->comm;
    h->openAsAfterStartUp();
}

void TestPolling::cleanup() {
    h.reset();
}

void TestPolling::pollUpTo(long long count) {
    const bool ready = h->state.PortReady;
    h->state.PortReady = true;
    while (h->engine.pollCount() < count) {
        tick();
        h->engine.replyTimedOut(); // a silent sensor: the next tick finds the line free
        comm->clearLog();
    }
    comm->clearSent();
    h->state.PortReady = ready;
}

void TestPolling::period_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("interval");
    QTest::newRow("1000") << "1000"
                          << "" << 1000;
    QTest::newRow("50") << "50"
                        << "" << 50;
    QTest::newRow("60000") << "60000"
                           << "" << 60000;
    QTest::newRow("60000.9 rounds to 60001") << "60000.9"
                                             << "" << 60001;
    QTest::newRow("50.5 rounds to even 50") << "50.5"
                                            << "" << 50;
    QTest::newRow("49") << "49" << msg::kPeriodRange << 0;
    QTest::newRow("49.9") << "49.9" << msg::kPeriodRange << 0;
    QTest::newRow("60001") << "60001" << msg::kPeriodRange << 0;
    QTest::newRow("abc") << "abc" << msg::kPeriodFormat << 0;
    QTest::newRow("empty") << "" << msg::kPeriodFormat << 0;
}

void TestPolling::period() {
    QFETCH(QString, text);
    QFETCH(QString, message);
    QFETCH(int, interval);
    h->engine.setLineEventCount(40);
    pollUpTo(77);
    h->setText(QStringLiteral("txtTimerSet"), text);
    h->click(QStringLiteral("cmdOneM"));
    platform::PeriodicTimer *timer = h->timer2();
    QCOMPARE(timer->isActive(), message.isEmpty());
    if (message.isEmpty()) {
        QCOMPARE(timer->interval(), interval);
        QVERIFY(h->messages.shown.isEmpty());
    } else {
        QCOMPARE(h->messages.texts(), QStringList{message});
    }
    // The counters restart whether or not the period is taken.
    QCOMPARE(h->text(QStringLiteral("lblCounter")), QStringLiteral("1"));
    QCOMPARE(h->text(QStringLiteral("lblErrCounter")), QStringLiteral("1"));
    QCOMPARE(h->engine.lineEventCount(), 1);
    QCOMPARE(comm->sent().size(), 0); // the first query waits for the first tick
}

void TestPolling::refusedPeriodKeepsPollingAsItWas() {
    h->setText(QStringLiteral("txtTimerSet"), QStringLiteral("200"));
    h->click(QStringLiteral("cmdOneM"));
    h->setText(QStringLiteral("txtTimerSet"), QStringLiteral("10"));
    h->click(QStringLiteral("cmdOneM"));
    QVERIFY(h->timer2()->isActive());
    QCOMPARE(h->timer2()->interval(), 200);
}

void TestPolling::stopKeepsEverythingElse() {
    h->click(QStringLiteral("cmdOneM"));
    tick();
    h->click(QStringLiteral("cmdStopOnce"));
    QVERIFY(!h->timer2()->isActive());
    QCOMPARE(h->text(QStringLiteral("lblCounter")), QStringLiteral("2"));
    QCOMPARE(h->timer2()->interval(), 1000);
    comm->deliver(registerReply(42)); // the reply still on its way is taken as usual
    QCOMPARE(h->text(QStringLiteral("txtValue(0)")), QStringLiteral("42"));
}

void TestPolling::tickReplacesALengthThatIsNotANumber() {
    h->setText(QStringLiteral("txtDataLength"), QStringLiteral("abc"));
    h->state.PortReady = false;
    tick();
    QCOMPARE(h->text(QStringLiteral("txtDataLength")), QStringLiteral("1"));
    QVERIFY(h->messages.shown.isEmpty());
    h->setText(QStringLiteral("txtDataLength"), QStringLiteral("9")); // a number, out of range
    h->state.PortReady = true;
    tick();
    QCOMPARE(h->messages.texts(), QStringList{msg::kLengthRange});
}

void TestPolling::pollCounterWraps_data() {
    QTest::addColumn<QString>("before");
    QTest::addColumn<bool>("ready");
    QTest::addColumn<QString>("after");
    QTest::newRow("65535 goes on to 65536") << "65535" << true << "65536";
    QTest::newRow("65536 wraps to 1") << "65536" << true << "1";
    QTest::newRow("65536 not ready shows 0") << "65536" << false << "0";
    QTest::newRow("7 not ready stays") << "7" << false << "7";
}

void TestPolling::pollCounterWraps() {
    QFETCH(QString, before);
    QFETCH(bool, ready);
    QFETCH(QString, after);
    pollUpTo(before.toLongLong());
    h->state.PortReady = ready;
    tick();
    QCOMPARE(h->text(QStringLiteral("lblCounter")), after);
    QCOMPARE(comm->sent().size(), ready ? 1 : 0);
}

void TestPolling::closedPortFreezesAndPortChoiceResumes() {
    h->click(QStringLiteral("cmdOneM"));
    comm->forceOpen(false);
    tick();
    QCOMPARE(h->messages.texts(), QStringList{msg::kPortNotOpen});
    QCOMPARE(h->frontLamp(), QStringLiteral("red"));
    QVERIFY(!h->state.PortReady);
    QCOMPARE(h->text(QStringLiteral("lblCounter")), QStringLiteral("2"));
    tick();
    tick();
    QCOMPARE(h->messages.shown.size(), 1);
    QCOMPARE(h->text(QStringLiteral("lblCounter")), QStringLiteral("2"));
    QVERIFY(h->timer2()->isActive());

    h->portPosition = 0; // the operator chooses COM1
    h->click(QStringLiteral("Combo1"));
    QVERIFY(h->state.PortReady);
    tick();
    QCOMPARE(comm->sent().size(), 1);
    QCOMPARE(h->text(QStringLiteral("lblCounter")), QStringLiteral("3"));
    QCOMPARE(h->frontLamp(), QStringLiteral("yellow"));
}

void TestPolling::notReadyFromTheStartSendsNothing() {
    h->state.PortReady = false;
    h->click(QStringLiteral("cmdOneM"));
    tick();
    tick();
    QVERIFY(comm->log().filter(QStringLiteral("Output=")).isEmpty());
    QVERIFY(h->messages.shown.isEmpty());
    QCOMPARE(h->text(QStringLiteral("lblCounter")), QStringLiteral("1"));
}

// The box of one tick is on screen while more ticks fall due: they do nothing, and once the
// box is closed polling goes on.
void TestPolling::ticksDuringAMessageBoxDoNothing() {
    h->setText(QStringLiteral("txtStationID"), QStringLiteral("abc"));
    int ticksDuringBox = 0;
    h->messages.whileShown = [&] {
        for (int i = 0; i < 3; ++i, ++ticksDuringBox)
            tick();
    };
    tick();
    QCOMPARE(ticksDuringBox, 3);
    QCOMPARE(h->messages.shown.size(), 1);
    QCOMPARE(h->text(QStringLiteral("lblCounter")), QStringLiteral("1"));
    h->messages.whileShown = nullptr;
    h->setText(QStringLiteral("txtStationID"), QStringLiteral("1"));
    tick();
    QCOMPARE(comm->sent().size(), 1);
}

// A tick that finds the last request still waiting sends nothing and counts nothing; the
// exchange goes on waiting for its own reply, and the next tick after it ended sends again.
// A click still ends the waiting exchange.
void TestPolling::tickWhileWaitingSendsNothing() {
    h->click(QStringLiteral("cmdOneM"));
    tick();
    QCOMPARE(comm->sent().size(), 1);
    tick();
    tick();
    QCOMPARE(comm->sent().size(), 1);
    QCOMPARE(h->text(QStringLiteral("lblCounter")), QStringLiteral("2"));
    QVERIFY(h->results.empty());
    comm->deliver(registerReply(42));
    QCOMPARE(h->results.size(), std::size_t(1));
    QVERIFY(h->results.back().good() && h->results.back().wasWaiting);
    QCOMPARE(h->text(QStringLiteral("txtValue(0)")), QStringLiteral("42"));
    tick();
    QCOMPARE(comm->sent().size(), 2);
    QCOMPARE(h->text(QStringLiteral("lblCounter")), QStringLiteral("3"));
    h->engine.replyTimedOut(); // silent: the next tick polls again, the one missed is not made up
    QVERIFY(h->results.back().verdict.outcome == transactions::Outcome::NoReply);
    tick();
    QCOMPARE(comm->sent().size(), 3);
    QCOMPARE(h->text(QStringLiteral("lblCounter")), QStringLiteral("4"));
    h->click(QStringLiteral("comDoOnce"));
    QCOMPARE(comm->sent().size(), 4);
    QVERIFY(h->results.back().verdict.outcome == transactions::Outcome::Unanswered);
}

// Polling at 50 ms, then the station field emptied: one message, and polling stops as "停止"
// would, so the operator can reach the field again.
void TestPolling::refusedFieldStopsPollingAfterOneMessage() {
    h->setText(QStringLiteral("txtTimerSet"), QStringLiteral("50"));
    h->click(QStringLiteral("cmdOneM"));
    QTRY_VERIFY(comm->sent().size() >= 2);
    h->setText(QStringLiteral("txtStationID"), QString());
    QTRY_COMPARE(h->messages.texts(), QStringList{msg::kStationFormat});
    QVERIFY(!h->timer2()->isActive());
    const qsizetype sent = comm->sent().size();
    QSignalSpy ticks(&h->engine.pollingTimer(), &platform::PeriodicTimer::timeout);
    QVERIFY(!ticks.wait(200)); // no tick comes any more
    QCOMPARE(h->messages.shown.size(), 1);
    QCOMPARE(comm->sent().size(), sent);
    h->setText(QStringLiteral("txtStationID"), QStringLiteral("1"));
    h->click(QStringLiteral("cmdOneM")); // mended, polling starts again
    QTRY_VERIFY(comm->sent().size() > sent);
}

// About twenty polls at 50 ms through the real window and QSerialPort against a prompt
// device: every reply is decoded.
void TestPolling::everyReplyIsDecodedOverAPty() {
    testsupport::PtyPair pty;
    QVERIFY(pty.isValid());
    testsupport::DeviceTool real(pty.slavePath());
    Harness &tool = real.h;
    QVERIFY(tool.state().PortReady);

    std::uint16_t lux = 100;
    testsupport::PtyResponder device(pty, [&](const QByteArray &) { return registerReply(++lux); });
    QSignalSpy shown(tool.edit(QStringLiteral("txtValue(0)")), &QLineEdit::textChanged);
    tool.setText(QStringLiteral("txtTimerSet"), QStringLiteral("50"));
    tool.click(QStringLiteral("cmdOneM"));
    QTRY_VERIFY_WITH_TIMEOUT(device.replies() >= 20, 5000);
    tool.click(QStringLiteral("cmdStopOnce"));
    QTRY_COMPARE(shown.size(), device.replies());
    QCOMPARE(tool.text(QStringLiteral("txtValue(0)")), QString::number(lux));
    QCOMPARE(tool.session.transactions().lineEventCount(), 1 + device.replies());
    QCOMPARE(tool.text(QStringLiteral("lblCounter")), QString::number(1 + device.requests()));
    QVERIFY(tool.messages.shown.isEmpty());
}

QTEST_MAIN(TestPolling)
#include "tst_polling.moc"
