#include "engine_rig.h"
#include "fake_serial_component.h"
#include "file_faults.h"
#include "link/comm_set.h"
#include "link/kept_ports.h"
#include "link/port_names.h"
#include "scoped_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <optional>
#include <sys/stat.h>

using testsupport::EngineRig;
using testsupport::FakeSerialComponent;

namespace {

const QString kSaved = QStringLiteral("串口设置保存成功");
const QString kChoosePort = QStringLiteral("请选择端口");

void writeFile(const QString &path, const QByteArray &content) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

QByteArray readFile(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

using testsupport::FileSizeLimit;
using ReadOnlyFolder = testsupport::ReadOnlyPath;

} // namespace

class TestPortSettings : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void startUp_data();
    void startUp();
    void startUpOrderOfOperations();
    void savingWritesTheLine();
    void savingWithoutAChosenPort();
    void savingAPortHeldElsewhere();
    void rateShownIsTheRateOpenedAndSaved_data();
    void rateShownIsTheRateOpenedAndSaved();
    void savingTheChosenRate();
    void savingThatCannotWriteKeepsTheOldFile();
    void savingWhereTheFileCannotBeCreated();
    void portChoiceKeepsTheRate();
    void portChoiceDuringPollingMovesTheLink();
    void settingsFileLocation();
    void somethingElseInThePlaceOfTheFile_data();
    void somethingElseInThePlaceOfTheFile();
    void writableFileInAReadOnlyFolder();
    void savingKeepsTheDeviceOfAVariable_data();
    void savingKeepsTheDeviceOfAVariable();
    void startUpTakesKeptDevicesUnlessAVariableNamesThem_data();
    void startUpTakesKeptDevicesUnlessAVariableNamesThem();
    void deviceThatCannotBeKeptIsReported();
    void portInUseIsShownAfterEveryChoice();
    void portOfThisRunOnlyIsNeverKept();

private:
    void startWith(const QByteArray &line);
    std::unique_ptr<EngineRig> h;
    FakeSerialComponent *comm = nullptr;
};

void TestPortSettings::init() {
    h = std::make_unique<EngineRig>();
    comm = &h->comm;
}

void TestPortSettings::cleanup() {
    h.reset();
    seriallink::setKeptPorts({}); // what a start-up read stays with its test
}

void TestPortSettings::startWith(const QByteArray &line) {
    writeFile(h->settingsPath(), line);
    h->ports.startUp();
}

// content "<missing>" stands for no file. port/rate: the entries chosen afterwards (-1 none;
// a failed start-up shows the default rate, 9600, which a port chosen afterwards opens at);
// open: the port number opened (0: none); report: the port named in the failure report.
void TestPortSettings::startUp_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("portEntry");
    QTest::addColumn<int>("rateEntry");
    QTest::addColumn<int>("openPort");
    QTest::addColumn<QString>("settings");
    QTest::addColumn<int>("report");
    // The report's second line: what is wrong with the file; "" for none.
    QTest::addColumn<QString>("problem");
    QTest::newRow("4,9600") << QByteArray("4,9600\r\n") << 3 << 1 << 4 << "9600,N,8,1" << -1 << "";
    QTest::newRow("3,0 means 9600")
        << QByteArray("3,0\r\n") << 2 << 1 << 3 << "9600,N,8,1" << -1 << "";
    QTest::newRow("2,1200 has no entry")
        << QByteArray("2,1200\r\n") << 1 << -1 << 2 << "1200,N,8,1" << -1 << "";
    QTest::newRow("20,9600 names no entry")
        << QByteArray("20,9600\r\n") << -1 << 1 << 0 << "9600,N,8,1" << -1 << "";
    QTest::newRow("blanks ' 5 , 19200'")
        << QByteArray(" 5 , 19200\r\n") << 4 << 3 << 5 << "19200,N,8,1" << -1 << "";
    QTest::newRow("'5,' empty rate") << QByteArray("5,") << 4 << 1 << 5 << "9600,N,8,1" << -1 << "";
    QTest::newRow("'5,' CRLF empty rate")
        << QByteArray("5,\r\n") << 4 << 1 << 5 << "9600,N,8,1" << -1 << "";
    QTest::newRow("items on two lines")
        << QByteArray("\r\n 6\r\n14400\r\n") << 5 << 2 << 6 << "14400,N,8,1" << -1 << "";
    QTest::newRow("more after the second item")
        << QByteArray("7,4800,1,2\r\n") << 6 << 0 << 7 << "4800,N,8,1" << -1 << "";
    QTest::newRow("abc") << QByteArray("abc") << -1 << 1 << 0 << "" << 0 << "第1项不是有效的整数";
    QTest::newRow("4,abc keeps the port read")
        << QByteArray("4,abc") << -1 << 1 << 0 << "" << 4 << "第2项不是有效的整数";
    QTest::newRow("40000,9600 too large")
        << QByteArray("40000,9600\r\n") << -1 << 1 << 0 << "" << 0 << "第1项不是有效的整数";
    QTest::newRow("4 alone ends early")
        << QByteArray("4\r\n") << -1 << 1 << 0 << "" << 4 << "文件在第2项之前结束";
    QTest::newRow("empty file") << QByteArray("") << -1 << 1 << 0 << "" << 0 << "文件为空";
    QTest::newRow("missing file") << QByteArray("<missing>") << -1 << 1 << 0 << "" << 0
                                  << "文件不存在";
    QTest::newRow("port 0 refused") << QByteArray("0,9600\r\n") << -1 << 1 << 0 << "" << 0 << "";
    QTest::newRow("port 300 refused")
        << QByteArray("300,9600\r\n") << -1 << 1 << 0 << "" << 300 << "";
    QTest::newRow("negative rate refused")
        << QByteArray("4,-9600\r\n") << -1 << 1 << 0 << "" << 4 << "";
}

void TestPortSettings::startUp() {
    QFETCH(QByteArray, content);
    QFETCH(int, portEntry);
    QFETCH(int, rateEntry);
    QFETCH(int, openPort);
    QFETCH(QString, settings);
    QFETCH(int, report);
    QFETCH(QString, problem);
    if (content != "<missing>")
        writeFile(h->settingsPath(), content);
    h->ports.startUp();

    QCOMPARE(h->text(QStringLiteral("txtStationID")), QStringLiteral("1"));
    QCOMPARE(h->portPosition, portEntry);
    QCOMPARE(h->ratePosition, rateEntry);
    QCOMPARE(comm->isOpen(), openPort != 0);
    QCOMPARE(h->state.PortReady, openPort != 0);
    if (openPort)
        QCOMPARE(*comm->CommPort(), std::int16_t(openPort));
    if (!settings.isEmpty())
        QCOMPARE(comm->settings(), settings);
    if (report < 0) {
        QVERIFY(h->messages.shown.isEmpty());
    } else {
        QCOMPARE(h->messages.shown.size(), 1);
        QCOMPARE(h->messages.shown[0].text.section(u'\n', 0, 0),
                 QStringLiteral("请检查串口端口,串口端口%1无法打开!").arg(report));
        QCOMPARE(h->messages.shown[0].text.section(u'\n', 1),
                 problem.isEmpty() ? QString()
                                   : h->settingsPath() + QStringLiteral("：") + problem);
        QCOMPARE(h->messages.shown[0].title, QStringLiteral("VRNQ系统出错提示"));
    }
    QCOMPARE(readFile(h->settingsPath()), content); // start-up only reads
}

void TestPortSettings::startUpOrderOfOperations() {
    startWith("4,9600\r\n");
    // The port and the rate are set before the port opens.
    QVERIFY(testsupport::happensInOrder(comm->log(),
                                        {"CommPort=4", "Settings=9600,N,8,1", "PortOpen=true"}));
    QCOMPARE(comm->log().filter(QStringLiteral("PortOpen=")), QStringList{"PortOpen=true"});
    QCOMPARE(h->state.CommNum, std::int16_t(4));
    QCOMPARE(h->state.CommRate, std::int16_t(9600));
}

void TestPortSettings::savingWritesTheLine() {
    startWith("4,9600\r\n");
    h->portPosition = 2;
    h->ratePosition = 3;
    h->click(QStringLiteral("cmdCom"));
    QCOMPARE(readFile(h->settingsPath()), QByteArray("3,19200\r\n"));
    QCOMPARE(h->messages.shown.size(), 1);
    QCOMPARE(h->messages.shown[0].text, kSaved);
    QCOMPARE(h->messages.shown[0].title, QStringLiteral("系统提示"));
    QCOMPARE(h->messages.shown[0].icon, window::MessageIcon::None);
    QVERIFY(comm->isOpen());
    QCOMPARE(*comm->CommPort(), std::int16_t(3));
    QCOMPARE(comm->settings(), QStringLiteral("19200,N,8,1"));
    QCOMPARE(h->state.CommRate, std::int16_t(19200));
    QVERIFY(h->state.PortReady);
}

void TestPortSettings::savingWithoutAChosenPort() {
    startWith("20,9600\r\n"); // no entry chosen, nothing open
    comm->forceOpen(true);
    h->state.PortReady = true;
    h->click(QStringLiteral("cmdCom"));
    QCOMPARE(h->messages.texts(), QStringList{kChoosePort});
    QVERIFY(!comm->isOpen());
    QCOMPARE(readFile(h->settingsPath()), QByteArray("20,9600\r\n"));
    QVERIFY(h->state.PortReady);
}

void TestPortSettings::savingAPortHeldElsewhere() {
    startWith("4,9600\r\n");
    comm->heldPorts << 5;
    comm->failure = QStringLiteral("/dev/ttyUSB4：设备忙，已被其他程序占用");
    h->portPosition = 4;
    h->click(QStringLiteral("cmdCom"));
    // Saved all the same, with the port that did not open and why.
    QCOMPARE(h->messages.texts(),
             QStringList{kSaved + QStringLiteral(
                                      "\n但串口未能打开：/dev/ttyUSB4：设备忙，已被其他程序占用")});
    QCOMPARE(readFile(h->settingsPath()), QByteArray("5,9600\r\n"));
    QVERIFY(h->state.PortReady);
    QVERIFY(!comm->isOpen());
}

// The rate list shows the rate the port runs at, at start-up and after saving; saving without
// choosing a rate keeps that rate. A stored rate that no entry names is shown as the list's text.
void TestPortSettings::rateShownIsTheRateOpenedAndSaved_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("shown");
    QTest::newRow("no file") << QByteArray("<missing>") << "9600";
    QTest::newRow("4,19200 in the list") << QByteArray("4,19200\r\n") << "19200";
    QTest::newRow("2,1200 outside it") << QByteArray("2,1200\r\n") << "1200";
    QTest::newRow("3,0 means 9600") << QByteArray("3,0\r\n") << "9600";
    QTest::newRow("4,-9600 refused") << QByteArray("4,-9600\r\n") << "9600";
}

void TestPortSettings::rateShownIsTheRateOpenedAndSaved() {
    QFETCH(QByteArray, content);
    QFETCH(QString, shown);
    if (content != "<missing>")
        writeFile(h->settingsPath(), content);
    h->ports.startUp();
    QCOMPARE(h->rateShown(), shown);
    QCOMPARE(comm->settings(), shown + QStringLiteral(",N,8,1"));
    h->portPosition = 0; // COM1, by the operator
    h->click(QStringLiteral("Combo1"));
    QVERIFY(comm->isOpen());
    QCOMPARE(comm->settings(), shown + QStringLiteral(",N,8,1"));
    h->messages.shown.clear();
    h->click(QStringLiteral("cmdCom"));
    QCOMPARE(h->messages.texts(), QStringList{kSaved});
    QCOMPARE(readFile(h->settingsPath()), "1," + shown.toLatin1() + "\r\n");
    QCOMPARE(comm->settings(), shown + QStringLiteral(",N,8,1"));
    QCOMPARE(h->rateShown(), shown);
}

// A chosen rate takes effect when saved, and the list goes on showing it.
void TestPortSettings::savingTheChosenRate() {
    startWith("2,1200\r\n");
    h->ratePosition = 2;
    h->click(QStringLiteral("cmdCom"));
    QCOMPARE(readFile(h->settingsPath()), QByteArray("2,14400\r\n"));
    QCOMPARE(comm->settings(), QStringLiteral("14400,N,8,1"));
    QCOMPARE(h->rateShown(), QStringLiteral("14400"));
}

// A save cut short (a full disk) leaves the old file whole and does not claim success.
void TestPortSettings::savingThatCannotWriteKeepsTheOldFile() {
    startWith("4,9600\r\n");
    h->portPosition = 10;
    h->ratePosition = 3;
    {
        FileSizeLimit limit(4);
        h->click(QStringLiteral("cmdCom"));
    }
    QCOMPARE(readFile(h->settingsPath()), QByteArray("4,9600\r\n"));
    QCOMPARE(QDir(h->dir.path()).entryList(QDir::Files), QStringList{"comm.set"});
    QCOMPARE(h->messages.shown.size(), 1);
    QVERIFY(h->messages.shown[0].text.contains(h->settingsPath()));
    QCOMPARE(h->messages.shown[0].icon, window::MessageIcon::Warning);
    QVERIFY(comm->isOpen()); // the port stays as saving left it
    QVERIFY(h->state.PortReady);
}

void TestPortSettings::savingWhereTheFileCannotBeCreated() {
    QVERIFY(QDir(h->dir.path()).mkdir(QStringLiteral("comm.set")));
    h->ports.startUp();
    h->portPosition = 0;
    h->messages.shown.clear();
    h->click(QStringLiteral("cmdCom"));
    QCOMPARE(h->messages.shown.size(), 1);
    QVERIFY(h->messages.shown[0].text != kSaved);
    QVERIFY(h->messages.shown[0].text.contains(h->settingsPath()));
}

void TestPortSettings::portChoiceKeepsTheRate() {
    startWith("4,19200\r\n");
    h->ratePosition = 0; // takes effect only when saved
    comm->clearLog();
    h->portPosition = 4; // COM4 -> COM5
    h->click(QStringLiteral("Combo1"));
    // The old port closes before the new one is set, at the rate in use, and opened.
    QVERIFY(testsupport::happensInOrder(
        comm->log(), {"PortOpen=false", "CommPort=5", "Settings=19200,N,8,1", "PortOpen=true"}));
    QCOMPARE(h->state.CommNum, std::int16_t(5));
    QCOMPARE(readFile(h->settingsPath()), QByteArray("4,19200\r\n"));
}

void TestPortSettings::portChoiceDuringPollingMovesTheLink() {
    startWith("4,9600\r\n");
    h->click(QStringLiteral("cmdOneM"));
    QVERIFY(h->timer2()->isActive());
    h->portPosition = 2; // COM4 -> COM3
    h->click(QStringLiteral("Combo1"));
    QCOMPARE(*comm->CommPort(), std::int16_t(3));
    QVERIFY(comm->isOpen());
    const qsizetype before = comm->sent().size();
    h->tick();
    QCOMPARE(comm->sent().size(), before + 1);
    QCOMPARE(comm->settings(), QStringLiteral("9600,N,8,1"));
    QCOMPARE(readFile(h->settingsPath()), QByteArray("4,9600\r\n"));
}

void TestPortSettings::settingsFileLocation() {
    QTemporaryDir program, user;
    const QString beside = QDir(program.path()).filePath(QStringLiteral("comm.set"));
    const QString perUser = user.filePath(QStringLiteral("rx4418k-tool/comm.set"));
    const QString userFolder = user.filePath(QStringLiteral("rx4418k-tool"));
    QCOMPARE(seriallink::settingsFilePath(program.path(), userFolder), beside); // writable folder
    writeFile(beside, "4,9600\r\n");
    {
        ReadOnlyFolder readOnly(program.path());
        if (!readOnly.isReadOnly())
            QSKIP("no way to make a folder read-only here");
        // A portable copy keeps its file, even in a folder it cannot write.
        QCOMPARE(seriallink::settingsFilePath(program.path(), userFolder), beside);
    }
    QVERIFY(QFile::remove(beside));
    ReadOnlyFolder readOnly(program.path());
    // An installed copy: nothing beside the program, and no way to put it there.
    QCOMPARE(seriallink::settingsFilePath(program.path(), userFolder), perUser);
    // Installed in the system's program folder: per user, even where root could write there.
    QCOMPARE(seriallink::settingsFilePath(QStringLiteral("/usr/bin"), userFolder), perUser);
    // The per-user folder is made when the settings are first saved.
    QVERIFY(seriallink::writeCommSet(perUser, 2, 19200));
    QCOMPARE(readFile(perUser), QByteArray("2,19200\r\n"));
}

// In the file's place: a named pipe (start-up must not wait for a writer), a link to a device
// node (which must never be replaced), a folder. Each is a start-up failure with its reason,
// and saving refuses it and leaves it as it is.
void TestPortSettings::somethingElseInThePlaceOfTheFile_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("named pipe") << "pipe";
    QTest::newRow("link to /dev/null") << "device link";
    QTest::newRow("folder") << "folder";
}

void TestPortSettings::somethingElseInThePlaceOfTheFile() {
    QFETCH(QString, kind);
    const QString path = h->settingsPath();
    if (kind == u"pipe")
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
    else if (kind == u"device link")
        QVERIFY(QFile::link(QStringLiteral("/dev/null"), path));
    else
        QVERIFY(QDir().mkdir(path));
    h->ports.startUp();
    QCOMPARE(h->messages.shown.size(), 1);
    QCOMPARE(h->messages.shown[0].text.section(u'\n', 1), path + QStringLiteral("：不是普通文件"));
    QString error;
    QVERIFY(!seriallink::writeCommSet(path, 1, 9600, &error));
    QCOMPARE(error, QStringLiteral("不是普通文件"));
    h->messages.shown.clear();
    h->portPosition = 0;
    h->click(QStringLiteral("cmdCom"));
    QCOMPARE(h->messages.shown.size(), 1);
    QVERIFY(h->messages.shown[0].text.contains(QStringLiteral("不是普通文件")));
    QFileInfo after(path);
    QVERIFY(!after.isFile());
    if (kind == u"device link")
        QVERIFY(QFileInfo(QStringLiteral("/dev/null")).exists() &&
                !QFileInfo(QStringLiteral("/dev/null")).isFile());
}

// The atomic save needs a temporary file beside comm.set; where the folder refuses one but
// the file itself is writable, it is written in place.
void TestPortSettings::writableFileInAReadOnlyFolder() {
    writeFile(h->settingsPath(), "4,9600\r\n");
    ReadOnlyFolder readOnly(h->dir.path());
    if (!readOnly.isReadOnly())
        QSKIP("no way to make a folder read-only here");
    QString error;
    QVERIFY2(seriallink::writeCommSet(h->settingsPath(), 7, 4800, &error), qPrintable(error));
    QCOMPARE(readFile(h->settingsPath()), QByteArray("7,4800\r\n"));
}

// "保存设置" keeps the saved port's device where its variable names it, and only then; the
// file's other lines stay; comm.set is the port and the rate alone, whatever is kept.
// before: comm.ports before the save ("<missing>" for none); variable: the RX4418K_COM<n>
// set ("" for none), as "n=device"; port: the entry saved; after: comm.ports after it.
void TestPortSettings::savingKeepsTheDeviceOfAVariable_data() {
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("variable");
    QTest::addColumn<int>("port");
    QTest::addColumn<QByteArray>("after");
    QTest::newRow("a gateway") << QByteArray("<missing>") << "2=tcp://127.0.0.1:4001" << 2
                               << QByteArray("RX4418K_COM2=tcp://127.0.0.1:4001\n");
    QTest::newRow("a pseudo-terminal") << QByteArray("<missing>") << "1=/dev/pts/7" << 1
                                       << QByteArray("RX4418K_COM1=/dev/pts/7\n");
    QTest::newRow("no variable") << QByteArray("<missing>") << "" << 3 << QByteArray("<missing>");
    QTest::newRow("another port's variable")
        << QByteArray("<missing>") << "5=/dev/ttyUSB1" << 3 << QByteArray("<missing>");
    QTest::newRow("replaces its own line, keeps the others")
        << QByteArray("# mine\nRX4418K_COM2=/dev/old\nRX4418K_COM4=/dev/x\n") << "2=/dev/new" << 2
        << QByteArray("# mine\nRX4418K_COM2=/dev/new\nRX4418K_COM4=/dev/x\n");
    QTest::newRow("adds to the others")
        << QByteArray("RX4418K_COM4=/dev/x\n") << "16=/dev/y" << 16
        << QByteArray("RX4418K_COM4=/dev/x\nRX4418K_COM16=/dev/y\n");
    QTest::newRow("no variable: a kept line stays") << QByteArray("RX4418K_COM3=/dev/kept\n") << ""
                                                    << 3 << QByteArray("RX4418K_COM3=/dev/kept\n");
}

void TestPortSettings::savingKeepsTheDeviceOfAVariable() {
    QFETCH(QByteArray, before);
    QFETCH(QString, variable);
    QFETCH(int, port);
    QFETCH(QByteArray, after);
    const QString kept = seriallink::keptPortsPath(h->settingsPath());
    QCOMPARE(QFileInfo(kept).dir(), QFileInfo(h->settingsPath()).dir());
    if (before != "<missing>")
        writeFile(kept, before);
    std::optional<testsupport::ScopedEnv> named;
    if (!variable.isEmpty())
        named.emplace("RX4418K_COM" + variable.section(u'=', 0, 0).toLatin1(),
                      variable.section(u'=', 1).toLocal8Bit());
    h->ports.saveSettings(port - 1, 1);
    QCOMPARE(h->messages.shown.size(), 1);
    QCOMPARE(h->messages.shown.first().text, kSaved);
    QCOMPARE(readFile(h->settingsPath()), seriallink::commSetLine(std::int16_t(port), 9600));
    QCOMPARE(readFile(kept), after);
}

// kept: comm.ports at start-up; variable: RX4418K_COM2 then ("" for none); device: what
// port 2 stands for after start-up, in this run ("": what it would be with no file).
void TestPortSettings::startUpTakesKeptDevicesUnlessAVariableNamesThem_data() {
    QTest::addColumn<QByteArray>("kept");
    QTest::addColumn<QByteArray>("variable");
    QTest::addColumn<QString>("device");
    QTest::newRow("kept") << QByteArray("RX4418K_COM2=tcp://127.0.0.1:4001\n") << QByteArray()
                          << "tcp://127.0.0.1:4001";
    QTest::newRow("a variable wins")
        << QByteArray("RX4418K_COM2=tcp://127.0.0.1:4001\n") << QByteArray("/dev/rx4418k-test-var")
        << "/dev/rx4418k-test-var";
    QTest::newRow("the last line for a port")
        << QByteArray("RX4418K_COM2=/dev/a\r\nRX4418K_COM2=/dev/b\r\n") << QByteArray() << "/dev/b";
    QTest::newRow("lines of another form pass")
        << QByteArray("COM2=/dev/a\nRX4418K_COM+2=/dev/b\nRX4418K_COM2=\nRX4418K_COM17=/dev/c\n")
        << QByteArray() << "";
}

void TestPortSettings::startUpTakesKeptDevicesUnlessAVariableNamesThem() {
    QFETCH(QByteArray, kept);
    QFETCH(QByteArray, variable);
    QFETCH(QString, device);
    // No port present may take number 2 meanwhile: the variables name 1 and 3 to 16.
    std::vector<std::unique_ptr<testsupport::ScopedEnv>> others;
    for (int n = 1; n <= 16; ++n) {
        if (n != 2)
            others.push_back(std::make_unique<testsupport::ScopedEnv>(
                "RX4418K_COM" + QByteArray::number(n), "/dev/rx4418k-test-other"));
    }
    std::optional<testsupport::ScopedEnv> unset;
    unset.emplace("RX4418K_COM2", QByteArray());
    if (!variable.isEmpty())
        unset.emplace("RX4418K_COM2", variable);
    writeFile(seriallink::keptPortsPath(h->settingsPath()), kept);
    startWith("2,9600\r\n");
    // "": none of the file's; port 2 is then what it is without the file.
    const QString without =
        seriallink::mapPorts(seriallink::presentPorts(), seriallink::environmentPorts(16), 16)[1]
            .device;
    if (device.isEmpty())
        device = without;
    QCOMPARE(seriallink::portDevice(2), device);
    QCOMPARE(seriallink::portEntry(2).kept, variable.isEmpty() && device != without);
    QCOMPARE(h->portInUse.device, device);
}

// A device that cannot be kept (its file's place taken by a folder) is not reported as kept.
void TestPortSettings::deviceThatCannotBeKeptIsReported() {
    QVERIFY(QDir().mkpath(seriallink::keptPortsPath(h->settingsPath())));
    testsupport::ScopedEnv named("RX4418K_COM2", "tcp://127.0.0.1:4001");
    h->ports.saveSettings(1, 1);
    QCOMPARE(h->messages.shown.size(), 1);
    const QString text = h->messages.shown.first().text;
    QVERIFY2(text.startsWith(kSaved + QStringLiteral("\n但未能记下 COM2 的设备：")) &&
                 text.contains(seriallink::keptPortsPath(h->settingsPath())),
             qPrintable(text));
    QCOMPARE(readFile(h->settingsPath()), QByteArray("2,9600\r\n"));
}

// The port and device in use reach the view after start-up, a choice and a save, open or not.
void TestPortSettings::portInUseIsShownAfterEveryChoice() {
    using PortInUse = EngineRig::PortInUse;
    testsupport::ScopedEnv third("RX4418K_COM3", "/dev/rx4418k-test-three");
    startWith("3,9600\r\n");
    QCOMPARE(h->portInUse, (PortInUse{3, "/dev/rx4418k-test-three", true}));
    comm->heldPorts = {3};
    h->ports.portChoice(2);
    QCOMPARE(h->portInUse, (PortInUse{3, "/dev/rx4418k-test-three", false}));
    testsupport::ScopedEnv fifth("RX4418K_COM5", "/dev/rx4418k-test-five");
    h->ports.saveSettings(4, 1);
    QCOMPARE(h->portInUse, (PortInUse{5, "/dev/rx4418k-test-five", true}));
    startWith("");
    QCOMPARE(h->portInUse.port, std::int16_t(0));
}

// The virtual sensor of --demo is there for one run: saving its port keeps no device for it,
// while another port's variable is kept as always.
void TestPortSettings::portOfThisRunOnlyIsNeverKept() {
    testsupport::ScopedEnv demo("RX4418K_COM1", "/dev/rx4418k-test-demo");
    testsupport::ScopedEnv named("RX4418K_COM2", "/dev/rx4418k-test-named");
    h->ports.startUpOn(1, 9600);
    QCOMPARE(h->portInUse, (EngineRig::PortInUse{1, "/dev/rx4418k-test-demo", true}));
    const QString kept = seriallink::keptPortsPath(h->settingsPath());
    h->ports.saveSettings(0, 1);
    QCOMPARE(readFile(h->settingsPath()), QByteArray("1,9600\r\n"));
    QCOMPARE(readFile(kept), QByteArray("<missing>"));
    h->ports.saveSettings(1, 1);
    QCOMPARE(readFile(kept), QByteArray("RX4418K_COM2=/dev/rx4418k-test-named\n"));
}

QTEST_MAIN(TestPortSettings)
#include "tst_port_settings.moc"
