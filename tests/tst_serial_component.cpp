#include "link/port_names.h"
#include "link/qt_serial_component.h"
#include "link/serial_settings.h"
#include "pty_pair.h"
#include "scoped_env.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <memory>
#include <vector>

using seriallink::QtSerialComponent;
using testsupport::PtyPair;

// The QSerialPort component over a real pseudo-terminal pair.
class TestSerialComponent : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup() { m_env.clear(); }
    void settingsText_data();
    void settingsText();
    void portNumbers_data();
    void portNumbers();
    void portDeviceMapping();
    void opensThePtyAndSendsInOrder();
    void receiveThreshold();
    void zeroThresholdRaisesNothing();
    void inBufferCountDropsWaitingBytes();
    void flushRacingAnArrivalKeepsThePort();
    void closedPortRefusesOutputButTakesSettings();
    void missingDeviceDoesNotOpen();
    void vanishedDeviceClosesThePortOnce();
    void streamingDeviceIsBoundedInMemory();

private:
    void openOn(QtSerialComponent &comm, const PtyPair &pty, std::int16_t port = 7);
    void setEnv(const QByteArray &name, const QByteArray &value) {
        m_env.push_back(std::make_unique<testsupport::ScopedEnv>(name, value));
    }
    std::vector<std::unique_ptr<testsupport::ScopedEnv>> m_env; // restored after each test
};

void TestSerialComponent::openOn(QtSerialComponent &comm, const PtyPair &pty, std::int16_t port) {
    setEnv("RX4418K_COM" + QByteArray::number(port), pty.slavePath().toLocal8Bit());
    QVERIFY(comm.setCommPort(port));
    QVERIFY(comm.setSettings(QStringLiteral("9600,N,8,1")));
    QVERIFY(comm.setPortOpen(true));
}

void TestSerialComponent::settingsText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<int>("rate");
    QTest::newRow("9600,N,8,1") << "9600,N,8,1" << true << 9600;
    QTest::newRow("1200,N,8,1") << "1200,N,8,1" << true << 1200;
    QTest::newRow("19200,e,7,2") << "19200,e,7,2" << true << 19200;
    QTest::newRow("rate 0") << "0,N,8,1" << false << 0;
    QTest::newRow("negative rate") << "-9600,N,8,1" << false << 0;
    QTest::newRow("parity X") << "9600,X,8,1" << false << 0;
    QTest::newRow("data bits 9") << "9600,N,9,1" << false << 0;
    QTest::newRow("stop bits 3") << "9600,N,8,3" << false << 0;
    QTest::newRow("three fields") << "9600,N,8" << false << 0;
    QTest::newRow("empty") << "" << false << 0;
}

void TestSerialComponent::settingsText() {
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    QFETCH(int, rate);
    const auto parsed = seriallink::parseSettings(text);
    QCOMPARE(parsed.has_value(), accepted);
    if (accepted)
        QCOMPARE(parsed->baudRate, rate);
    QtSerialComponent comm;
    QCOMPARE(comm.setSettings(text), accepted);
}

void TestSerialComponent::portNumbers_data() {
    QTest::addColumn<int>("port");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("1") << 1 << true;
    QTest::newRow("20") << 20 << true;
    QTest::newRow("255") << 255 << true;
    QTest::newRow("0") << 0 << false;
    QTest::newRow("-1") << -1 << false;
    QTest::newRow("256") << 256 << false;
}

void TestSerialComponent::portNumbers() {
    QFETCH(int, port);
    QFETCH(bool, accepted);
    QtSerialComponent comm;
    QCOMPARE(comm.setCommPort(static_cast<std::int16_t>(port)), accepted);
    QCOMPARE(*comm.CommPort(), accepted ? port : 1);
}

void TestSerialComponent::portDeviceMapping() {
    setEnv("RX4418K_COM3", "/dev/ttyUSB0");
    QCOMPARE(seriallink::portDevice(3), QStringLiteral("/dev/ttyUSB0"));
    m_env.clear();
    if (!qEnvironmentVariableIsSet("RX4418K_COM3"))
        QCOMPARE(seriallink::portDevice(3), QStringLiteral("/dev/ttyS2"));
    QCOMPARE(seriallink::portEntryText(16), QStringLiteral("COM16"));
}

void TestSerialComponent::opensThePtyAndSendsInOrder() {
    PtyPair pty;
    QVERIFY(pty.isValid());
    QtSerialComponent comm;
    openOn(comm, pty);
    QCOMPARE(comm.PortOpen(), std::optional<bool>(true));
    QVERIFY(!comm.setCommPort(3)); // only while closed
    QVERIFY(comm.setOutput(QByteArray::fromHex("010300000001840A")));
    QTRY_COMPARE(pty.received(), QByteArray::fromHex("010300000001840A"));
    QVERIFY(!comm.setPortOpen(true)); // already open
    QVERIFY(comm.setPortOpen(false));
    QCOMPARE(comm.PortOpen(), std::optional<bool>(false));
}

void TestSerialComponent::receiveThreshold() {
    PtyPair pty;
    QtSerialComponent comm;
    openOn(comm, pty);
    QSignalSpy events(&comm, &QtSerialComponent::OnComm);
    QVERIFY(comm.setRThreshold(7));
    pty.write(QByteArray::fromHex("010302"));
    QTRY_COMPARE(comm.bytesBuffered(), 3); // the first part is in, and raised nothing
    QCOMPARE(events.size(), 0);
    pty.write(QByteArray::fromHex("002A399B"));
    QTRY_COMPARE(events.size(), 1);
    QCOMPARE(comm.CommEvent(), int(seriallink::comEvReceive));
    QCOMPARE(*comm.Input(), QByteArray::fromHex("010302002A399B"));
}

void TestSerialComponent::zeroThresholdRaisesNothing() {
    PtyPair pty;
    QtSerialComponent comm;
    openOn(comm, pty);
    QSignalSpy events(&comm, &QtSerialComponent::OnComm);
    QVERIFY(comm.setRThreshold(0));
    pty.write(QByteArray(20, 'x'));
    QTRY_COMPARE(comm.bytesBuffered(), 20);
    QCOMPARE(events.size(), 0);
    QVERIFY(comm.setRThreshold(1));
    pty.write(QByteArray(1, 'y'));
    QTRY_COMPARE(events.size(), 1);
}

void TestSerialComponent::inBufferCountDropsWaitingBytes() {
    PtyPair pty;
    QtSerialComponent comm;
    openOn(comm, pty);
    pty.write(QByteArray::fromHex("AABBCC"));
    QTRY_COMPARE(comm.bytesBuffered(), 3);
    QVERIFY(comm.setInBufferCount(0));
    QCOMPARE(*comm.Input(), QByteArray());
    QVERIFY(comm.setInputLen(2));
    pty.write(QByteArray::fromHex("010203"));
    QTRY_COMPARE(comm.bytesBuffered(), 3);
    QCOMPARE(*comm.Input(), QByteArray::fromHex("0102"));
    QCOMPARE(*comm.Input(), QByteArray::fromHex("03"));
}

// A request flushes the input in the same event-loop pass that found bytes readable, before
// the port reads them; its read then finds nothing. That is no lost device, and the next
// reply must still be heard.
void TestSerialComponent::flushRacingAnArrivalKeepsThePort() {
    PtyPair pty;
    QtSerialComponent comm;
    openOn(comm, pty);
    QVERIFY(comm.setRThreshold(3));
    QSignalSpy events(&comm, &QtSerialComponent::OnComm);
    QTimer::singleShot(0, &comm, [&comm] { comm.setInBufferCount(0); });
    pty.write(QByteArray::fromHex("AABBCC"));
    QTest::qSleep(20); // let the bytes reach the tool's side before the loop looks
    QCoreApplication::processEvents();
    QCOMPARE(events.size(), 0);
    QCOMPARE(comm.PortOpen(), std::optional<bool>(true));
    pty.write(QByteArray::fromHex("010203"));
    QVERIFY(events.wait(1000));
    QCOMPARE(comm.CommEvent(), int(seriallink::comEvReceive));
    QCOMPARE(*comm.Input(), QByteArray::fromHex("010203"));
}

void TestSerialComponent::closedPortRefusesOutputButTakesSettings() {
    QtSerialComponent comm;
    QVERIFY(!comm.setOutput(QByteArray(8, 0)));
    QVERIFY(!comm.Input().has_value());
    QVERIFY(comm.setInBufferCount(0));
    QVERIFY(comm.setOutBufferCount(0));
    QVERIFY(comm.setRThreshold(6));
    QVERIFY(comm.setSettings(QStringLiteral("4800,N,8,1")));
    QVERIFY(comm.setPortOpen(false));
}

void TestSerialComponent::missingDeviceDoesNotOpen() {
    setEnv("RX4418K_COM9", "/dev/rx4418k-no-such-device");
    QtSerialComponent comm;
    QVERIFY(comm.setCommPort(9));
    QVERIFY(!comm.setPortOpen(true));
    QCOMPARE(comm.PortOpen(), std::optional<bool>(false));
}

// The other end closing must not leave an open port that swallows frames, nor a storm of
// error events.
void TestSerialComponent::vanishedDeviceClosesThePortOnce() {
    PtyPair pty;
    QtSerialComponent comm;
    openOn(comm, pty);
    QSignalSpy events(&comm, &QtSerialComponent::OnComm);
    QVERIFY(comm.setRThreshold(1));
    pty.closeMaster();
    QTRY_COMPARE(comm.PortOpen(), std::optional<bool>(false));
    QVERIFY(!events.wait(100)); // and nothing after it
    QCOMPARE(events.size(), 1);
    QCOMPARE(comm.CommEvent(), int(seriallink::comEventDeviceLost));
    QVERIFY(!comm.setOutput(QByteArray(8, 0)));
}

void TestSerialComponent::streamingDeviceIsBoundedInMemory() {
    PtyPair pty;
    QtSerialComponent comm;
    openOn(comm, pty);
    QVERIFY(comm.setRThreshold(0)); // nobody takes the bytes
    const QByteArray chunk(1024, '\x55');
    for (int i = 0; i < 64; ++i)
        pty.write(chunk);
    QTRY_COMPARE(comm.bytesBuffered(), QtSerialComponent::kReadBufferBytes);
    QVERIFY(comm.Input()->size() <= QtSerialComponent::kReadBufferBytes);
}

QTEST_GUILESS_MAIN(TestSerialComponent)
#include "tst_serial_component.moc"
