#include "link/open_failure.h"
#include "link/port_names.h"
#include "link/qt_serial_component.h"
#include "link/serial_settings.h"
#include "missing_device.h"
#include "pty_pair.h"
#include "scoped_env.h"
#include "window/port_summary.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <vector>

using seriallink::QtSerialComponent;
using testsupport::PtyPair;

// The QSerialPort component over a real pseudo-terminal pair.
class TestSerialComponent : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup() { m_env.clear(); }
    void settings_data();
    void settings();
    void portNumbers_data();
    void portNumbers();
    void portMapping_data();
    void portMapping();
    void portEntriesOfThisMachine();
    void openFailureTexts_data();
    void openFailureTexts();
    void permissionHints_data();
    void permissionHints();
    void permissionHintForAnUnknownDevice();
    void permissionHintForAPseudoTerminal_data();
    void permissionHintForAPseudoTerminal();
    void failedOpenSaysWhy();
    void opensThePtyAndSendsInOrder();
    void outputTheDriverCannotTakeAtOnceStillGoesOut();
    void pseudoTerminalIsKnownByWhatItIs_data();
    void pseudoTerminalIsKnownByWhatItIs();
    void wireCharacterTimeCountsEveryBit_data();
    void wireCharacterTimeCountsEveryBit();
    void bytesAreHandedOverAsTheyArrive();
    void openIsSaid();
    void discardInputDropsWaitingBytes();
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
    QVERIFY(comm.setSettings(seriallink::SerialSettings{9600}));
    QVERIFY(comm.setPortOpen(true));
}

// The settings hold at the next open, as the pty's line then shows them.
void TestSerialComponent::settings_data() {
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("parity");
    QTest::addColumn<int>("dataBits");
    QTest::addColumn<int>("stopBits");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("9600,N,8,1") << 9600 << int(QSerialPort::NoParity) << 8 << 1 << true;
    QTest::newRow("1200,N,8,1") << 1200 << int(QSerialPort::NoParity) << 8 << 1 << true;
    QTest::newRow("19200,N,8,2") << 19200 << int(QSerialPort::NoParity) << 8 << 2 << true;
    QTest::newRow("rate 0") << 0 << int(QSerialPort::NoParity) << 8 << 1 << false;
    QTest::newRow("negative rate") << -9600 << int(QSerialPort::NoParity) << 8 << 1 << false;
}

void TestSerialComponent::settings() {
    QFETCH(int, rate);
    QFETCH(int, parity);
    QFETCH(int, dataBits);
    QFETCH(int, stopBits);
    QFETCH(bool, accepted);
    const seriallink::SerialSettings settings{rate, QSerialPort::Parity(parity),
                                              QSerialPort::DataBits(dataBits),
                                              QSerialPort::StopBits(stopBits)};
    PtyPair pty;
    QVERIFY(pty.isValid());
    QtSerialComponent comm;
    QCOMPARE(comm.setSettings(settings), accepted);
    if (!accepted)
        return;
    setEnv("RX4418K_COM7", pty.slavePath().toLocal8Bit());
    QVERIFY(comm.setCommPort(7));
    QVERIFY(comm.setPortOpen(true));
    const char parityLetter = parity == QSerialPort::EvenParity ? 'E' : 'N';
    QCOMPARE(pty.lineSettings(),
             QStringLiteral("%1 %2%3%4").arg(rate).arg(dataBits).arg(parityLetter).arg(stopBits));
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

// present: the ports on the machine ("device|by-id name"); environment: "n=device".
// expected: the device of COM1 to COM4 ("" for none).
void TestSerialComponent::portMapping_data() {
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<QStringList>("expected");
    using L = QStringList;
    const QString a = QStringLiteral("/dev/ttyUSB0|/dev/serial/by-id/usb-FTDI_A-if00-port0");
    const QString b = QStringLiteral("/dev/ttyUSB1|/dev/serial/by-id/usb-CH340_B-if00-port0");
    QTest::newRow("nothing") << L{} << L{} << L{"", "", "", ""};
    QTest::newRow("one adapter is COM1")
        << L{"/dev/ttyUSB0|"} << L{} << L{"/dev/ttyUSB0", "", "", ""};
    QTest::newRow("two adapters by by-id name, not device")
        << L{a, b} << L{} << L{"/dev/ttyUSB1", "/dev/ttyUSB0", "", ""};
    QTest::newRow("replugged as other nodes keep their numbers")
        << L{"/dev/ttyUSB3|/dev/serial/by-id/usb-FTDI_A-if00-port0",
             "/dev/ttyUSB2|/dev/serial/by-id/usb-CH340_B-if00-port0"}
        << L{} << L{"/dev/ttyUSB2", "/dev/ttyUSB3", "", ""};
    QTest::newRow("UARTs by number, then adapters")
        << L{"/dev/ttyACM0|", "/dev/ttyS10|", "/dev/ttyS2|"} << L{}
        << L{"/dev/ttyS2", "/dev/ttyS10", "/dev/ttyACM0", ""};
    QTest::newRow("a variable takes its number, the rest skip it")
        << L{"/dev/ttyUSB0|", "/dev/ttyUSB1|"} << L{"1=/dev/pts/7"}
        << L{"/dev/pts/7", "/dev/ttyUSB0", "/dev/ttyUSB1", ""};
    QTest::newRow("a port named by a variable gets no second number")
        << L{"/dev/ttyUSB0|", "/dev/ttyUSB1|"} << L{"3=/dev/ttyUSB0"}
        << L{"/dev/ttyUSB1", "", "/dev/ttyUSB0", ""};
}

void TestSerialComponent::portMapping() {
    QFETCH(QStringList, present);
    QFETCH(QStringList, environment);
    QFETCH(QStringList, expected);
    QList<seriallink::PortInfo> ports;
    for (const QString &port : present)
        ports << seriallink::PortInfo{port.section(u'|', 0, 0), {}, {}, {}, port.section(u'|', 1)};
    QMap<int, QString> named;
    for (const QString &pair : environment)
        named.insert(pair.section(u'=', 0, 0).toInt(), pair.section(u'=', 1));
    QStringList devices;
    for (const seriallink::PortEntry &entry : seriallink::mapPorts(ports, named, 4))
        devices << entry.device;
    QCOMPARE(devices, expected);
}

void TestSerialComponent::portEntriesOfThisMachine() {
    setEnv("RX4418K_COM3", "/dev/ttyUSB9");
    const seriallink::PortEntry third = seriallink::portEntry(3);
    QCOMPARE(third.device, QStringLiteral("/dev/ttyUSB9"));
    QVERIFY(third.fromEnvironment);
    QVERIFY(window::portSummary(third).startsWith(QStringLiteral("/dev/ttyUSB9")));
    QCOMPARE(window::portSummary(seriallink::PortEntry{}), QStringLiteral("没有设备"));
    QCOMPARE(seriallink::portName(16), QStringLiteral("COM16"));
}

// The line under "打开串口出错…": the device and the reason, and the fix for a refusal.
void TestSerialComponent::openFailureTexts_data() {
    QTest::addColumn<int>("failure");
    QTest::addColumn<QString>("text");
    using F = seriallink::OpenFailure;
    QTest::newRow("no device") << int(F::NoDevice) << "此端口没有对应的设备";
    QTest::newRow("missing") << int(F::NotFound) << "/dev/ttyUSB0：设备不存在 (why)";
    QTest::newRow("permission")
        << int(F::PermissionDenied)
        << "/dev/ttyUSB0：没有权限打开 (why)\n请把用户加入设备所属的组 uucp：sudo usermod -aG uucp "
           "$USER，然后重新登录";
    QTest::newRow("busy") << int(F::Busy) << "/dev/ttyUSB0：设备忙，已被其他程序占用 (why)";
    QTest::newRow("not serial") << int(F::NotSerial) << "/dev/ttyUSB0：不是串口设备 (why)";
    QTest::newRow("gone") << int(F::Gone) << "/dev/ttyUSB0：设备已断开";
}

void TestSerialComponent::openFailureTexts() {
    QFETCH(int, failure);
    QFETCH(QString, text);
    const seriallink::DeviceAccess uucpDevice{0, 10, 0660, QStringLiteral("root"),
                                              QStringLiteral("uucp")};
    QCOMPARE(seriallink::openFailureText(seriallink::OpenFailure(failure),
                                         QStringLiteral("/dev/ttyUSB0"), QStringLiteral("why"),
                                         uucpDevice),
             text);
}

// Joining the device's group is offered only where that group may read and write it and is
// not root; otherwise the administrator must grant access.
void TestSerialComponent::permissionHints_data() {
    QTest::addColumn<int>("gid");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("groupName");
    QTest::addColumn<QString>("hint");
    const QString join = QStringLiteral(
        "请把用户加入设备所属的组 dialout：sudo usermod -aG dialout $USER，然后重新登录");
    const QString ask = QStringLiteral("请管理员开放此设备的访问权限，例如用 udev 规则 "
                                       "GROUP=\"dialout\", MODE=\"0660\"（见 README）");
    QTest::newRow("group may read and write") << 20 << 0660 << "dialout" << join;
    QTest::newRow("and others may read") << 20 << 0664 << "dialout" << join;
    QTest::newRow("owner only")
        << 0 << 0600 << "root"
        << QStringLiteral("设备的权限为 0600（所有者 root，组 root），加入组无济于事。") + ask;
    QTest::newRow("root group")
        << 0 << 0660 << "root"
        << QStringLiteral("设备的权限为 0660（所有者 root，组 root），加入组无济于事。") + ask;
    QTest::newRow("group may only read")
        << 20 << 0640 << "dialout"
        << QStringLiteral("设备的权限为 0640（所有者 root，组 dialout），加入组无济于事。") + ask;
    QTest::newRow("group without a name")
        << 4242 << 0660 << ""
        << QStringLiteral("设备的权限为 0660（所有者 root，组 4242），加入组无济于事。") + ask;
}

void TestSerialComponent::permissionHints() {
    QFETCH(int, gid);
    QFETCH(int, mode);
    QFETCH(QString, groupName);
    QFETCH(QString, hint);
    const seriallink::DeviceAccess node{0, unsigned(gid), unsigned(mode), QStringLiteral("root"),
                                        groupName};
    QCOMPARE(seriallink::permissionHint(node), hint);
}

// A device that could not be looked at gets the administrator's hint too.
void TestSerialComponent::permissionHintForAnUnknownDevice() {
    QVERIFY(seriallink::permissionHint(std::nullopt).startsWith(QStringLiteral("请管理员")));
}

// A pseudo-terminal is its opener's: no group or udev rule helps, running the virtual sensor
// as the same user does. Known by the node, under a link's name too; other devices keep the
// group and udev advice.
void TestSerialComponent::permissionHintForAPseudoTerminal_data() {
    QTest::addColumn<QString>("device"); // %pty% the slave of a pair, %link% a link to it
    QTest::addColumn<bool>("looked");    // the node could be looked at
    QTest::addColumn<QString>("hint");
    const QString sameUser =
        QStringLiteral("请以同一用户运行虚拟传感器（或打开此伪终端的程序）和本程序");
    QTest::newRow("the slave, its owner known")
        << "%pty%" << true << QStringLiteral("这是用户 root 的伪终端：") + sameUser;
    QTest::newRow("a link to it") << "%link%" << true
                                  << QStringLiteral("这是用户 root 的伪终端：") + sameUser;
    QTest::newRow("not looked at")
        << "%pty%" << false << QStringLiteral("这是伪终端，只有打开它的用户能用：") + sameUser;
    QTest::newRow("a character device that is no terminal")
        << "/dev/null" << true
        << QStringLiteral("设备的权限为 0620（所有者 root，组 tty），加入组无济于事。请管理员");
}

void TestSerialComponent::permissionHintForAPseudoTerminal() {
    QFETCH(QString, device);
    QFETCH(bool, looked);
    QFETCH(QString, hint);
    const PtyPair pty;
    const QTemporaryDir dir;
    const QString link = dir.filePath(QStringLiteral("ttyV0"));
    QVERIFY(QFile::link(pty.slavePath(), link));
    device.replace(QStringLiteral("%pty%"), pty.slavePath())
        .replace(QStringLiteral("%link%"), link);
    // As a pseudo-terminal of root's looks to another user: crw--w---- root tty.
    const seriallink::DeviceAccess node{0, 5, 0620, QStringLiteral("root"), QStringLiteral("tty")};
    const QString text = seriallink::openFailureText(seriallink::OpenFailure::PermissionDenied,
                                                     device, QStringLiteral("Permission denied"),
                                                     looked ? std::optional(node) : std::nullopt);
    QVERIFY2(
        text.startsWith(device + QStringLiteral("：没有权限打开 (Permission denied)\n") + hint),
        qPrintable(text));
}

// What the real component says after an open that failed, and after a good one.
void TestSerialComponent::failedOpenSaysWhy() {
    QtSerialComponent comm;
    const QString missing = testsupport::missingDevice("serial-component");
    setEnv("RX4418K_COM9", missing.toLocal8Bit());
    QVERIFY(comm.setCommPort(9));
    QVERIFY(!comm.setPortOpen(true));
    QVERIFY2(comm.failureDetail().startsWith(missing + QStringLiteral("：设备不存在")),
             qPrintable(comm.failureDetail()));
    setEnv("RX4418K_COM9", "/dev/null");
    QVERIFY(!comm.setPortOpen(true));
    QVERIFY2(comm.failureDetail().startsWith(QStringLiteral("/dev/null：不是串口设备")),
             qPrintable(comm.failureDetail()));
    PtyPair pty;
    setEnv("RX4418K_COM9", pty.slavePath().toLocal8Bit());
    QVERIFY(comm.setPortOpen(true));
    QCOMPARE(comm.failureDetail(), QString());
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

// A frame goes to the driver in one write of its own; what the driver cannot take at once is
// queued and still goes out, whole and in order, after it.
void TestSerialComponent::outputTheDriverCannotTakeAtOnceStillGoesOut() {
    PtyPair pty;
    QtSerialComponent comm;
    openOn(comm, pty);
    QByteArray bytes(256 * 1024, Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7 % 251);
    QVERIFY(comm.setOutput(bytes));
    QVERIFY(comm.setOutput(QByteArray::fromHex("010300000001840A")));
    QTRY_COMPARE_WITH_TIMEOUT(pty.received().size(), bytes.size() + 8, 10000);
    QVERIFY(pty.received() == bytes + QByteArray::fromHex("010300000001840A"));
}

// Whether a reply can outrun a wire depends on what the open device is, not on the name that
// reached it: a link to a pseudo-terminal (socat's link=) is a pseudo-terminal too.
void TestSerialComponent::pseudoTerminalIsKnownByWhatItIs_data() {
    QTest::addColumn<bool>("throughLink");
    QTest::newRow("/dev/pts/N") << false;
    QTest::newRow("a link to it") << true;
}

void TestSerialComponent::pseudoTerminalIsKnownByWhatItIs() {
    QFETCH(bool, throughLink);
    PtyPair pty;
    QVERIFY(pty.isValid());
    QTemporaryDir links;
    const QString link = links.filePath(QStringLiteral("ttyV0"));
    QVERIFY(QFile::link(pty.slavePath(), link));
    QtSerialComponent comm;
    comm.setDevice(throughLink ? link : pty.slavePath());
    QVERIFY(comm.setPortOpen(true));
    QVERIFY(!comm.hasWireTiming());
    QVERIFY(comm.mayHaveNoWire());
}

void TestSerialComponent::wireCharacterTimeCountsEveryBit_data() {
    QTest::addColumn<int>("parity");
    QTest::addColumn<int>("stopBits");
    QTest::addColumn<int>("bits");
    QTest::newRow("8N1") << int(QSerialPort::NoParity) << int(QSerialPort::OneStop) << 10;
    QTest::newRow("8E1") << int(QSerialPort::EvenParity) << int(QSerialPort::OneStop) << 11;
    QTest::newRow("8N2") << int(QSerialPort::NoParity) << int(QSerialPort::TwoStop) << 11;
    QTest::newRow("8O2") << int(QSerialPort::OddParity) << int(QSerialPort::TwoStop) << 12;
}

void TestSerialComponent::wireCharacterTimeCountsEveryBit() {
    QFETCH(int, parity);
    QFETCH(int, stopBits);
    QFETCH(int, bits);
    const seriallink::SerialSettings settings{1000, QSerialPort::Parity(parity), QSerialPort::Data8,
                                              QSerialPort::StopBits(stopBits)};
    QCOMPARE(seriallink::wireCharacterTime(settings), std::chrono::milliseconds(bits));
    QtSerialComponent comm;
    QVERIFY(comm.setSettings(settings));
    QCOMPARE(comm.wireCharacterTime(), std::chrono::milliseconds(bits));
}

namespace {
// Everything the spy's bytesArrived signals brought, in order.
QByteArray arrivedBytes(const QSignalSpy &arrivals) {
    QByteArray bytes;
    for (const QList<QVariant> &arrival : arrivals)
        bytes += arrival.at(0).toByteArray();
    return bytes;
}
} // namespace

// The carrier frames nothing: a reply written in two parts is handed over as it comes, the
// first part before the second is written.
void TestSerialComponent::bytesAreHandedOverAsTheyArrive() {
    PtyPair pty;
    QtSerialComponent comm;
    openOn(comm, pty);
    QSignalSpy arrivals(&comm, &QtSerialComponent::bytesArrived);
    pty.write(QByteArray::fromHex("010302"));
    QTRY_COMPARE(arrivedBytes(arrivals), QByteArray::fromHex("010302"));
    pty.write(QByteArray::fromHex("002A399B"));
    QTRY_COMPARE(arrivedBytes(arrivals), QByteArray::fromHex("010302002A399B"));
}

// An open that worked is said, so that whoever reads the line knows nothing on it is awaited;
// one that failed is not.
void TestSerialComponent::openIsSaid() {
    PtyPair pty;
    QtSerialComponent comm;
    QSignalSpy opens(&comm, &QtSerialComponent::opened);
    openOn(comm, pty);
    QCOMPARE(opens.size(), 1);
    QVERIFY(!comm.setPortOpen(true)); // already open
    QCOMPARE(opens.size(), 1);
    QVERIFY(comm.setPortOpen(false));
    QVERIFY(comm.reopen());
    QCOMPARE(opens.size(), 2);
}

// Bytes the driver holds and nobody has read yet are dropped; those written after are not.
void TestSerialComponent::discardInputDropsWaitingBytes() {
    PtyPair pty;
    QtSerialComponent comm;
    openOn(comm, pty);
    QSignalSpy arrivals(&comm, &QtSerialComponent::bytesArrived);
    pty.write(QByteArray::fromHex("AABBCC"));
    QTest::qSleep(20); // let the bytes reach the tool's side before the loop looks
    QVERIFY(comm.discardInput());
    pty.write(QByteArray::fromHex("010203"));
    QTRY_COMPARE(arrivedBytes(arrivals), QByteArray::fromHex("010203"));
}

// A request flushes the input in the same event-loop pass that found bytes readable, before
// the port reads them; its read then finds nothing. That is no lost device, and the next
// reply must still be heard.
void TestSerialComponent::flushRacingAnArrivalKeepsThePort() {
    PtyPair pty;
    QtSerialComponent comm;
    openOn(comm, pty);
    QSignalSpy arrivals(&comm, &QtSerialComponent::bytesArrived);
    QSignalSpy losses(&comm, &QtSerialComponent::deviceLost);
    QTimer::singleShot(0, &comm, [&comm] { comm.discardInput(); });
    pty.write(QByteArray::fromHex("AABBCC"));
    QTest::qSleep(20); // let the bytes reach the tool's side before the loop looks
    QCoreApplication::processEvents();
    QCOMPARE(arrivals.size(), 0);
    QCOMPARE(comm.PortOpen(), std::optional<bool>(true));
    pty.write(QByteArray::fromHex("010203"));
    QVERIFY(arrivals.wait(1000));
    QCOMPARE(arrivedBytes(arrivals), QByteArray::fromHex("010203"));
    QCOMPARE(losses.size(), 0);
}

void TestSerialComponent::closedPortRefusesOutputButTakesSettings() {
    QtSerialComponent comm;
    QVERIFY(!comm.setOutput(QByteArray(8, 0)));
    QVERIFY(comm.discardInput());
    QVERIFY(comm.discardOutput());
    QVERIFY(comm.setSettings(seriallink::SerialSettings{4800}));
    QVERIFY(comm.setPortOpen(false));
}

void TestSerialComponent::missingDeviceDoesNotOpen() {
    setEnv("RX4418K_COM9", testsupport::missingDevice("serial-component").toLocal8Bit());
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
    QSignalSpy losses(&comm, &QtSerialComponent::deviceLost);
    pty.closeMaster();
    QTRY_COMPARE(comm.PortOpen(), std::optional<bool>(false));
    QVERIFY(!losses.wait(100)); // and nothing after it
    QCOMPARE(losses.size(), 1);
    QVERIFY(!comm.setOutput(QByteArray(8, 0)));
}

// However fast a device streams, no arrival is more than the read buffer holds.
void TestSerialComponent::streamingDeviceIsBoundedInMemory() {
    PtyPair pty;
    QtSerialComponent comm;
    openOn(comm, pty);
    qsizetype total = 0;
    qsizetype largest = 0;
    connect(&comm, &QtSerialComponent::bytesArrived, &comm, [&](const QByteArray &bytes) {
        total += bytes.size();
        largest = std::max(largest, bytes.size());
    });
    const QByteArray chunk(1024, '\x55');
    qsizetype written = 0;
    for (int i = 0; i < 16 && pty.write(chunk); ++i)
        written += chunk.size();
    QVERIFY(written > QtSerialComponent::kReadBufferBytes);
    QTRY_VERIFY(total >= written);
    QVERIFY(largest <= QtSerialComponent::kReadBufferBytes);
}

QTEST_GUILESS_MAIN(TestSerialComponent)
#include "tst_serial_component.moc"
