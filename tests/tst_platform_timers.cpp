#include "platform/periodic_timer.h"
#include "platform/steady_timer.h"

#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;
using platform::Clock;

// The steady-clock timer behind the engine's polling period and the virtual sensor's
// deadlines: a moment, once, or a moment and a period after it.
class TestPlatformTimers : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void expiresOnceAtItsMoment();
    void aMomentPastExpiresOnTheNextPass();
    void aRestartForgetsTheEarlierMoment();
    void periodicTicksUntilStopped();
    void noPeriodNoTicks();
};

void TestPlatformTimers::expiresOnceAtItsMoment() {
    platform::SteadyTimer timer;
    QSignalSpy expired(&timer, &platform::SteadyTimer::expired);
    const Clock::time_point when = Clock::now() + 20ms;
    timer.startAt(when);
    QVERIFY(timer.isActive());
    QCOMPARE(timer.due(), when);
    QVERIFY(expired.wait(2000));
    QVERIFY(Clock::now() >= when);
    QVERIFY(!timer.isActive());
    // A later one-shot shows that the first gave no second expiry meanwhile.
    platform::SteadyTimer later;
    QSignalSpy laterExpired(&later, &platform::SteadyTimer::expired);
    later.startAt(Clock::now() + 40ms);
    QVERIFY(laterExpired.wait(2000));
    QCOMPARE(expired.count(), 1);
}

void TestPlatformTimers::aMomentPastExpiresOnTheNextPass() {
    platform::SteadyTimer timer;
    QSignalSpy expired(&timer, &platform::SteadyTimer::expired);
    timer.startAt(Clock::now() - 1s);
    QVERIFY(expired.wait(500));
}

// A silence that is moved on before it fell due must not end at the old moment.
void TestPlatformTimers::aRestartForgetsTheEarlierMoment() {
    platform::SteadyTimer timer;
    QSignalSpy expired(&timer, &platform::SteadyTimer::expired);
    timer.startAt(Clock::now() - 1s);
    timer.stop();
    const Clock::time_point when = Clock::now() + 30ms;
    timer.startAt(when);
    QVERIFY(expired.wait(2000));
    QVERIFY(Clock::now() >= when);
    QCOMPARE(expired.count(), 1);
}

void TestPlatformTimers::periodicTicksUntilStopped() {
    platform::PeriodicTimer timer;
    QSignalSpy ticks(&timer, &platform::PeriodicTimer::timeout);
    timer.setInterval(10);
    const Clock::time_point started = Clock::now();
    timer.start();
    QVERIFY(timer.isActive());
    QTRY_VERIFY_WITH_TIMEOUT(ticks.count() >= 3, 2000);
    // Three ticks take at least three periods: the first comes a period after the start.
    QVERIFY(Clock::now() - started >= 30ms);
    QVERIFY(timer.isActive());
    timer.stop();
    QVERIFY(!timer.isActive());
    const qsizetype stoppedAt = ticks.count();
    platform::SteadyTimer later;
    QSignalSpy laterExpired(&later, &platform::SteadyTimer::expired);
    later.startAt(Clock::now() + 50ms);
    QVERIFY(laterExpired.wait(2000));
    QCOMPARE(ticks.count(), stoppedAt);
}

void TestPlatformTimers::noPeriodNoTicks() {
    platform::PeriodicTimer timer;
    QSignalSpy ticks(&timer, &platform::PeriodicTimer::timeout);
    timer.setInterval(10);
    timer.start();
    timer.setInterval(0);
    timer.start(); // a period of 0 stops the running one
    QVERIFY(!timer.isActive());
    platform::SteadyTimer later;
    QSignalSpy laterExpired(&later, &platform::SteadyTimer::expired);
    later.startAt(Clock::now() + 40ms);
    QVERIFY(laterExpired.wait(2000));
    QCOMPARE(ticks.count(), 0);
}

QTEST_GUILESS_MAIN(TestPlatformTimers)
#include "tst_platform_timers.moc"
