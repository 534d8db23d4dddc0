#include "forms/messages.h"
#include "harness.h"
#include "link/qt_serial_component.h"
#include "pty_responder.h"
#include "sim/sensor_model.h"
#include "sim_process.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <atomic>
#include <cerrno>
#include <random>
#include <thread>
#include <unistd.h>

using testsupport::Harness;
using testsupport::PtyPair;

namespace {

long residentKiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

using ToolOnDevice = testsupport::DeviceTool;

QByteArray answerFromModel(sim::SensorModel &sensor, const QByteArray &request) {
    return sensor.handle(request).value_or(QByteArray());
}

} // namespace

// Faults a sensor line meets in the field, each bounded to a few seconds.
class TestFaults : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void streamingDeviceKeepsMemoryBoundedAndTheWindowResponsive();
    void ptyClosedWhilePollingThenChosenAgain();
    void faultySensorUnderTwoHundredPolls();
};

void TestFaults::streamingDeviceKeepsMemoryBoundedAndTheWindowResponsive() {
    PtyPair pty;
    ToolOnDevice tool(pty.slavePath());
    QVERIFY(tool.h.state().PortReady);

    std::atomic<bool> done = false;
    std::thread device([&] {
        std::mt19937 random(1);
        QByteArray chunk(256, 0);
        QElapsedTimer elapsed;
        elapsed.start();
        while (elapsed.elapsed() < 5000) {
            for (char &c : chunk)
                c = char(random());
            if (::write(pty.masterFd(), chunk.constData(), size_t(chunk.size())) < 0 &&
                errno == EAGAIN)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        done = true;
    });

    // A timer of the window's thread: how late it ever comes shows whether the window stays
    // responsive under the stream.
    QTimer heartbeat;
    QElapsedTimer sinceBeat;
    qint64 longestGap = 0;
    connect(&heartbeat, &QTimer::timeout, this,
            [&] { longestGap = std::max(longestGap, sinceBeat.restart()); });
    sinceBeat.start();
    heartbeat.start(10);
    // After the first second (fonts, first text layouts) memory must stay flat.
    long warm = -1;
    QEventLoop loop;
    QTimer pacer;
    int round = 0;
    connect(&pacer, &QTimer::timeout, this, [&] {
        if (done)
            loop.quit();
        else if (++round % 20 == 0)
            tool.h.click(QStringLiteral("comDoOnce"));
        if (round == 50)
            warm = residentKiB();
    });
    pacer.start(20);
    loop.exec();
    device.join();
    heartbeat.stop();

    QVERIFY(tool.h.session.transactions().lineEventCount() > 100);
    // A window that stopped serving its events under the stream misses beats for seconds; a
    // busy machine (two cores, a sanitized build) made it 110 ms late while serving them.
    QVERIFY2(longestGap < 500, qPrintable(QString::number(longestGap)));
    QVERIFY(tool.h.text(QStringLiteral("txtState")).size() <=
            3 * seriallink::QtSerialComponent::kReadBufferBytes);
    QVERIFY(warm > 0);
    const long growth = residentKiB() - warm;
    QVERIFY2(growth < 8 * 1024, qPrintable(QString::number(growth) + QStringLiteral(" KiB")));
}

void TestFaults::ptyClosedWhilePollingThenChosenAgain() {
    auto first = std::make_unique<PtyPair>();
    ToolOnDevice tool(first->slavePath());
    sim::SensorModel sensor([] { return 321.0; });
    auto device = std::make_unique<testsupport::PtyResponder>(
        *first, [&](const QByteArray &r) { return answerFromModel(sensor, r); });
    tool.h.setText(QStringLiteral("txtTimerSet"), QStringLiteral("50"));
    tool.h.click(QStringLiteral("cmdOneM"));
    QTRY_VERIFY(device->replies() >= 3);
    QCOMPARE(tool.h.text(QStringLiteral("txtValue(0)")), QStringLiteral("321"));

    device.reset();
    first->closeMaster(); // unplugged in the middle of polling
    // Polling goes on without a message that would wait for a click: the light says the
    // device went away and is being opened again.
    auto *redLamp = tool.h.window().control(QStringLiteral("imgNotConnected"));
    QTRY_VERIFY2(
        redLamp->toolTip().contains(QStringLiteral("通讯失败：串口设备已断开，每秒重新打开一次\n") +
                                    first->slavePath() + QStringLiteral("：")),
        qPrintable(redLamp->toolTip()));
    QCOMPARE(tool.h.frontLamp(), QStringLiteral("red"));
    QVERIFY(tool.h.messages.shown.isEmpty());
    QVERIFY(tool.h.timer2()->isActive());

    PtyPair second; // plugged in again, as another device node
    testsupport::ScopedEnv port1("RX4418K_COM1", second.slavePath().toLocal8Bit());
    testsupport::PtyResponder again(
        second, [&](const QByteArray &r) { return answerFromModel(sensor, r); });
    tool.h.edit(QStringLiteral("txtValue(0)"))->clear();
    auto *ports = tool.h.window().control<QComboBox>(QStringLiteral("Combo1"));
    ports->setFocus();
    QTest::keyClick(ports, Qt::Key_Down);
    QTest::keyClick(ports, Qt::Key_Up); // COM1 chosen again
    QVERIFY(tool.h.state().PortReady);
    QTRY_VERIFY(again.replies() >= 3); // polling resumed by itself
    QCOMPARE(tool.h.text(QStringLiteral("txtValue(0)")), QStringLiteral("321"));
    QVERIFY(tool.h.messages.shown.isEmpty());
}

// Dropped, corrupted and late answers: no hang, and every event is counted.
void TestFaults::faultySensorUnderTwoHundredPolls() {
    testsupport::SimProcess sensor(
        {"--drop", "30", "--corrupt", "10", "--delay", "3", "--seed", "7", "--log"});
    QVERIFY(!sensor.path().isEmpty());
    ToolOnDevice tool(sensor.path());
    QSignalSpy arrivals(&tool.comm, &seriallink::SerialComponent::bytesArrived);
    tool.h.click(QStringLiteral("cmdOneM"));
    tool.h.click(QStringLiteral("cmdStopOnce")); // counters reset; ticks driven from here
    transactions::Transactions &engine = tool.h.session.transactions();
    engine.setReplyTime(std::chrono::milliseconds(60));
    for (int poll = 0; poll < 200; ++poll) {
        tool.h.tick();
        // A dropped request ends when its reply time runs out; the next tick goes on.
        while (engine.awaitingReply())
            arrivals.wait(20);
    }
    // The last answer may still be on its way. Each answer is one whole reply, counted once.
    QTRY_COMPARE(engine.lineEventCount(), 1 + int(sensor.log().count(QStringLiteral(" out "))));
    QCOMPARE(tool.h.text(QStringLiteral("lblCounter")), QStringLiteral("201"));
    QCOMPARE(tool.h.text(QStringLiteral("lblErrCounter")),
             QString::number(engine.lineEventCount()));
    const qsizetype answers = sensor.log().count(QStringLiteral(" out "));
    QCOMPARE(engine.lineEventCount(), 1 + int(answers));
    QVERIFY2(answers > 100 && answers < 180, qPrintable(QString::number(answers)));
    QVERIFY(tool.h.messages.shown.isEmpty());
}

QTEST_MAIN(TestFaults)
#include "tst_faults.moc"
