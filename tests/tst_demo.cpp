#include "app/demo_sensor.h"
#include "harness.h"
#include "link/comm_set.h"
#include "link/port_component.h"
#include "scoped_env.h"
#include "window/control_names.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// --demo's virtual sensor: the installed rx4418k-sim, found beside the program first, which
// the window opens as port 1 and polls, and which ends with it.
class TestDemo : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void findsTheSensorProgram_data();
    void findsTheSensorProgram();
    void windowOpensAndPollsTheSensorAndItEndsWithTheWindow();
    void sensorThatCannotStartIsReported_data();
    void sensorThatCannotStartIsReported();
};

namespace {
bool isRunning(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    // "pid (name) S ...": a zombie has ended already.
    const QByteArray line = stat.readAll();
    return line.mid(line.lastIndexOf(')') + 2, 1) != "Z";
}

void makeProgram(const QString &path, bool executable) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\nexit 0\n");
    file.close();
    QFileDevice::Permissions permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    if (executable)
        permissions |= QFileDevice::ExeOwner;
    QVERIFY(file.setPermissions(permissions));
}
} // namespace

// beside / onPath: what the program's folder and the one folder on PATH hold ("program",
// "not executable" or nothing); found: which of them is taken.
void TestDemo::findsTheSensorProgram_data() {
    QTest::addColumn<QString>("beside");
    QTest::addColumn<QString>("onPath");
    QTest::addColumn<QString>("found");
    QTest::newRow("both: the one beside") << "program"
                                          << "program"
                                          << "beside";
    QTest::newRow("only on PATH") << ""
                                  << "program"
                                  << "path";
    QTest::newRow("beside but not executable") << "not executable"
                                               << "program"
                                               << "path";
    QTest::newRow("only beside") << "program"
                                 << ""
                                 << "beside";
    QTest::newRow("neither") << ""
                             << ""
                             << "";
}

void TestDemo::findsTheSensorProgram() {
    QFETCH(QString, beside);
    QFETCH(QString, onPath);
    QFETCH(QString, found);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString programFolder = folder.filePath(QStringLiteral("bin"));
    const QString pathFolder = folder.filePath(QStringLiteral("path"));
    QVERIFY(QDir().mkpath(programFolder) && QDir().mkpath(pathFolder));
    const QString besidePath = programFolder + QStringLiteral("/rx4418k-sim");
    const QString pathPath = pathFolder + QStringLiteral("/rx4418k-sim");
    if (!beside.isEmpty())
        makeProgram(besidePath, beside == u"program");
    if (!onPath.isEmpty())
        makeProgram(pathPath, true);
    testsupport::ScopedEnv path("PATH", pathFolder.toLocal8Bit());
    const QString expected = found == u"beside" ? besidePath
                             : found == u"path" ? pathPath
                                                : QString();
    QCOMPARE(app::DemoSensor::findProgram(programFolder), expected);
}

// The window as --demo starts it: port 1 is the sensor's device, at the rate given; a poll
// shows its lux value; comm.set is neither read nor written. The sensor ends with the demo.
void TestDemo::windowOpensAndPollsTheSensorAndItEndsWithTheWindow() {
    auto sensor = std::make_unique<app::DemoSensor>();
    QSignalSpy ready(sensor.get(), &app::DemoSensor::ready);
    QSignalSpy failed(sensor.get(), &app::DemoSensor::failed);
    sensor->start(QStringLiteral(RX4418K_SIM_PATH), 19200);
    QTRY_COMPARE_WITH_TIMEOUT(ready.size() + failed.size(), 1, 10000);
    QVERIFY2(failed.isEmpty(), qPrintable(failed.value(0).value(0).toString()));
    const QString device = ready.first().first().toString();
    QVERIFY2(device.startsWith(u"/dev/"), qPrintable(device));
    QCOMPARE(sensor->device(), device);
    const qint64 pid = sensor->processId();
    QVERIFY(isRunning(pid));
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
    QVERIFY(cmdline.open(QIODevice::ReadOnly));
    QCOMPARE(cmdline.readAll().split('\0').mid(1, 3),
             (QList<QByteArray>{"--line", "--baud", "19200"}));

    {
        testsupport::ScopedEnv port1("RX4418K_COM1", device.toLocal8Bit());
        seriallink::PortComponent comm;
        testsupport::Harness h(comm);
        // The operator's saved settings name another port and rate; they stay as they are.
        QVERIFY(seriallink::writeCommSet(h.settingsPath(), 3, 4800));
        h.session.startOn(1, 19200);
        QVERIFY(comm.PortOpen().value_or(false));
        QCOMPARE(comm.deviceName(), device);
        QCOMPARE(h.text(QStringLiteral("Combo1")), QStringLiteral("COM1"));
        QCOMPARE(h.text(QStringLiteral("Combo2")), QStringLiteral("19200"));
        h.click(window::names::kPollButton);
        QTRY_VERIFY_WITH_TIMEOUT(
            !h.text(QStringLiteral("txtValue(0)")).isEmpty() && h.frontLamp() == u"green", 10000);
        QVERIFY(h.messages.shown.isEmpty());
        QFile saved(h.settingsPath());
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), QByteArray("3,4800\r\n"));
    }
    sensor.reset();
    QVERIFY(!isRunning(pid));
}

// What the sensor said last before it ended is the reason given.
void TestDemo::sensorThatCannotStartIsReported_data() {
    QTest::addColumn<QString>("program");
    QTest::addColumn<int>("rate");
    QTest::addColumn<QString>("reason");
    QTest::newRow("a rate it refuses") << QStringLiteral(RX4418K_SIM_PATH) << -5 << "rx4418k-sim: ";
    QTest::newRow("no such program") << "/nonexistent/rx4418k-sim" << 9600 << "/nonexistent";
}

void TestDemo::sensorThatCannotStartIsReported() {
    QFETCH(QString, program);
    QFETCH(int, rate);
    QFETCH(QString, reason);
    app::DemoSensor sensor;
    QSignalSpy ready(&sensor, &app::DemoSensor::ready);
    QSignalSpy failed(&sensor, &app::DemoSensor::failed);
    sensor.start(program, std::int16_t(rate));
    QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, 10000);
    QVERIFY(ready.isEmpty());
    const QString said = failed.first().first().toString();
    QVERIFY2(said.contains(reason), qPrintable(said));
    QVERIFY(sensor.device().isEmpty());
}

QTEST_MAIN(TestDemo)
#include "tst_demo.moc"
