#include "engine_rig.h"
#include "fake_serial_component.h"
#include "forms/messages.h"
#include "link/open_failure.h"

#include <QTest>

using testsupport::EngineRig;
using testsupport::FakeSerialComponent;
namespace msg = forms::messages;

// The data query on the engine alone, over the component double.
class TestDataQuery : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void defaultQueryGoesOutInOrder();
    void frameFromFields_data();
    void frameFromFields();
    void validation_data();
    void validation();
    void closedPortIsReported();
    void closedPortMessageSaysWhy();
    void failingStepsArePassedOver_data();
    void failingStepsArePassedOver();
    void secondQueryDropsAPartialReply();

private:
    std::unique_ptr<EngineRig> h;
    FakeSerialComponent *comm = nullptr;
};

void TestDataQuery::init() {
    h = std::make_unique<EngineRig>();
    comm = &h->comm;
    h->openAsAfterStartUp();
}

void TestDataQuery::cleanup() {
    h.reset();
}

void TestDataQuery::defaultQueryGoesOutInOrder() {
    h->click(QStringLiteral("comDoOnce"));
    QCOMPARE(comm->sent(), QList<QByteArray>{QByteArray::fromHex("010300000001840A")});
    QCOMPARE(h->exchangesStarted, 1);
    // What matters: the port is checked first, the old reply is dropped before the frame goes
    // out, and the reply awaited is the request's length.
    QCOMPARE(comm->log().value(0), QStringLiteral("PortOpen?"));
    QVERIFY(testsupport::happensInOrder(comm->log(),
                                        {"discardInput", "Output=01 03 00 00 00 01 84 0A"}));
    QCOMPARE(h->engine.framer().awaitedLength(), 7);
    QCOMPARE(h->text(QStringLiteral("txtCommand")), QStringLiteral("01 03 00 00 00 01 84 0A "));
    QVERIFY(h->engine.exchange());
    const transactions::Request &request = h->engine.exchange()->request();
    QVERIFY(request.kind == transactions::RequestKind::DataQuery);
    QCOMPARE(request.station, 1);
    QCOMPARE(request.function, 3);
    QCOMPARE(request.reg, 0);
    QCOMPARE(request.count, 1);
    QCOMPARE(request.replyLength, 7);
    QCOMPARE(h->frontLamp(), QStringLiteral("yellow"));
    QVERIFY(h->messages.shown.isEmpty());
}

void TestDataQuery::frameFromFields_data() {
    QTest::addColumn<QString>("station");
    QTest::addColumn<QString>("function");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("length");
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<int>("threshold");
    QTest::newRow("station 2") << "2"
                               << "3"
                               << "0"
                               << "1" << QByteArray("0203000000018439") << 7;
    QTest::newRow("length 7") << "1"
                              << "3"
                              << "0"
                              << "7" << QByteArray("0103000000070408") << 19;
    QTest::newRow("length 7.9 is 7") << "1"
                                     << "3"
                                     << "0"
                                     << "7.9" << QByteArray("0103000000070408") << 19;
    QTest::newRow("length 1.2 is 1") << "1"
                                     << "3"
                                     << "0"
                                     << "1.2" << QByteArray("010300000001840A") << 7;
    QTest::newRow("station 2.9 is 2") << "2.9"
                                      << "3"
                                      << "0"
                                      << "1" << QByteArray("0203000000018439") << 7;
    QTest::newRow("function 3.5 is 4") << "1"
                                       << "3.5"
                                       << "0"
                                       << "1" << QByteArray("01040000000131CA") << 7;
    QTest::newRow("function 2.5 is 2") << "1"
                                       << "2.5"
                                       << "0"
                                       << "1" << QByteArray("010200000001B9CA") << 7;
    QTest::newRow("function 255.5 is 0") << "1"
                                         << "255.5"
                                         << "0"
                                         << "1" << QByteArray("010000000001C00A") << 7;
    QTest::newRow("start 256 is 0") << "1"
                                    << "3"
                                    << "256"
                                    << "1" << QByteArray("010300000001840A") << 7;
    QTest::newRow("station 300 is 0") << "300"
                                      << "3"
                                      << "0"
                                      << "1" << QByteArray("00030000000185DB") << 7;
    QTest::newRow("start 5") << "1"
                             << "3"
                             << "5"
                             << "2" << QByteArray("010300050002D40A") << 9;
}

void TestDataQuery::frameFromFields() {
    QFETCH(QString, station);
    QFETCH(QString, function);
    QFETCH(QString, start);
    QFETCH(QString, length);
    QFETCH(QByteArray, frame);
    QFETCH(int, threshold);
    h->setText(QStringLiteral("txtStationID"), station);
    h->setText(QStringLiteral("txtFunID"), function);
    h->setText(QStringLiteral("txtStartID"), start);
    h->setText(QStringLiteral("txtDataLength"), length);
    h->click(QStringLiteral("comDoOnce"));
    QCOMPARE(comm->sent().value(0).toHex().toUpper(), frame);
    QCOMPARE(h->engine.framer().awaitedLength(), threshold);
    QVERIFY(h->messages.shown.isEmpty());
}

// Each field is tested for being a number, in the order station, function, length, start,
// and only then the length's range; a refusal changes nothing on view.
void TestDataQuery::validation_data() {
    QTest::addColumn<QString>("station");
    QTest::addColumn<QString>("function");
    QTest::addColumn<QString>("length");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("message");
    QTest::newRow("station abc, all wrong") << "abc"
                                            << "x"
                                            << "y"
                                            << "z" << msg::kStationFormat;
    QTest::newRow("station empty") << ""
                                   << "3"
                                   << "1"
                                   << "0" << msg::kStationFormat;
    QTest::newRow("function x before length") << "1"
                                              << "x"
                                              << "y"
                                              << "z" << msg::kFunctionFormat;
    QTest::newRow("length abc before start") << "1"
                                             << "3"
                                             << "abc"
                                             << "z" << msg::kLengthFormat;
    QTest::newRow("start z") << "1"
                             << "3"
                             << "1"
                             << "z" << msg::kStartFormat;
    QTest::newRow("start z before range") << "1"
                                          << "3"
                                          << "8"
                                          << "z" << msg::kStartFormat;
    QTest::newRow("length 8") << "1"
                              << "3"
                              << "8"
                              << "0" << msg::kLengthRange;
    QTest::newRow("length 0") << "1"
                              << "3"
                              << "0"
                              << "0" << msg::kLengthRange;
    QTest::newRow("length -1") << "1"
                               << "3"
                               << "-1"
                               << "0" << msg::kLengthRange;
    QTest::newRow("length 0.9") << "1"
                                << "3"
                                << "0.9"
                                << "0" << msg::kLengthRange;
}

void TestDataQuery::validation() {
    QFETCH(QString, station);
    QFETCH(QString, function);
    QFETCH(QString, length);
    QFETCH(QString, start);
    QFETCH(QString, message);
    h->setText(QStringLiteral("txtCommand"), QStringLiteral("previous"));
    h->setText(QStringLiteral("txtState"), QStringLiteral("reply"));
    h->setText(QStringLiteral("txtStationID"), station);
    h->setText(QStringLiteral("txtFunID"), function);
    h->setText(QStringLiteral("txtDataLength"), length);
    h->setText(QStringLiteral("txtStartID"), start);
    h->click(QStringLiteral("comDoOnce"));
    QCOMPARE(h->messages.texts(), QStringList{message});
    QVERIFY(comm->log().isEmpty());
    QCOMPARE(h->text(QStringLiteral("txtCommand")), QStringLiteral("previous"));
    QCOMPARE(h->text(QStringLiteral("txtState")), QStringLiteral("reply"));
    QVERIFY(!h->engine.exchange());
    QCOMPARE(h->frontLamp(), QStringLiteral("red"));
}

void TestDataQuery::closedPortIsReported() {
    h->click(QStringLiteral("comDoOnce")); // one query on the open port first
    QCOMPARE(h->frontLamp(), QStringLiteral("yellow"));
    comm->forceOpen(false);
    comm->clearLog();
    h->setText(QStringLiteral("txtState"), QStringLiteral("reply"));
    h->click(QStringLiteral("comDoOnce"));
    QCOMPARE(h->messages.texts(), QStringList{msg::kPortNotOpen});
    QCOMPARE(h->frontLamp(), QStringLiteral("red"));
    QCOMPARE(h->state.PortReady, false);
    QCOMPARE(comm->log(), QStringList{"PortOpen?"});
    QCOMPARE(comm->sent().size(), 1);
    QCOMPARE(h->engine.exchange()->request().replyLength, 7); // the query before stands
    QCOMPARE(h->text(QStringLiteral("txtCommand")), QStringLiteral("01 03 00 00 00 01 84 0A "));
    QCOMPARE(h->text(QStringLiteral("txtState")), QString());
}

// Below the message as it always was: the device and the reason the component gives, here a
// refused permission with its fix.
void TestDataQuery::closedPortMessageSaysWhy() {
    comm->forceOpen(false);
    comm->failure = seriallink::openFailureText(
        seriallink::OpenFailure::PermissionDenied, QStringLiteral("/dev/ttyUSB0"),
        QStringLiteral("Permission denied"),
        seriallink::DeviceAccess{0, 20, 0660, QStringLiteral("root"), QStringLiteral("dialout")});
    h->click(QStringLiteral("comDoOnce"));
    const QStringList lines = h->messages.texts().value(0).split(u'\n');
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines[0], msg::kPortNotOpen);
    QCOMPARE(lines[1], QStringLiteral("/dev/ttyUSB0：没有权限打开 (Permission denied)"));
    QVERIFY(lines[2].contains(QStringLiteral("sudo usermod -aG dialout $USER")));
}

// A failing component operation after validation is passed over; the steps after it run.
void TestDataQuery::failingStepsArePassedOver_data() {
    QTest::addColumn<QString>("operation");
    QTest::addColumn<int>("framesSent");
    QTest::newRow("discardInput") << "discardInput" << 1;
    QTest::newRow("Output") << "Output" << 0;
    QTest::newRow("PortOpen read counts as open") << "PortOpen" << 1;
}

void TestDataQuery::failingStepsArePassedOver() {
    QFETCH(QString, operation);
    QFETCH(int, framesSent);
    comm->failing() << operation;
    h->click(QStringLiteral("comDoOnce"));
    QVERIFY(h->messages.shown.isEmpty());
    QCOMPARE(comm->sent().size(), framesSent);
    QCOMPARE(h->text(QStringLiteral("txtCommand")), QStringLiteral("01 03 00 00 00 01 84 0A "));
    QCOMPARE(h->frontLamp(), QStringLiteral("yellow"));
}

void TestDataQuery::secondQueryDropsAPartialReply() {
    h->click(QStringLiteral("comDoOnce"));
    comm->deliver(QByteArray::fromHex("010302")); // not a whole reply: not counted
    QCOMPARE(h->engine.framer().pending().size(), 3);
    h->setText(QStringLiteral("txtStationID"), QStringLiteral("2"));
    h->click(QStringLiteral("comDoOnce"));
    QCOMPARE(h->engine.framer().pending(), QByteArray());
    QCOMPARE(h->text(QStringLiteral("txtCommand")), QStringLiteral("02 03 00 00 00 01 84 39 "));
    QCOMPARE(h->text(QStringLiteral("lblErrCounter")), QStringLiteral("0"));
}

QTEST_MAIN(TestDataQuery)
#include "tst_data_query.moc"
