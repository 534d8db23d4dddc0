#include "codec/frame.h"
#include "survey/commission_assistant.h"
#include "survey/line_survey.h"
#include "survey/probe_time.h"
#include "survey/station_list.h"

#include <QMap>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using survey::CommissionAssistant;
using survey::LineSurvey;
using transactions::Outcome;
using transactions::RequestKind;
using transactions::Result;

namespace {

// A line of sensors behind the requests: each station holds the readings of the sensors set
// to it (two or more collide). Results come back after the call, as the engine's do; a
// request sent while another is in flight is counted, for no survey may do that.
class FakeLine final : public survey::LineRequests {
public:
    bool mainPolling() const override { return mainPolls; }
    bool take() override {
        if (mainPolls || taken)
            return false;
        taken = true;
        return true;
    }
    void giveBack() override {
        taken = false;
        rate = kPortRate;
    }
    int portRate() const override { return kPortRate; }
    survey::Reach reach() const override { return reachedBy; }
    void useRate(int baud) override {
        rate = baud;
        rates << baud;
    }
    void query(int station) override {
        Result result = begin(RequestKind::DataQuery, station);
        const QList<int> here = heard(station);
        log << QStringLiteral("q%1").arg(station);
        if (here.size() == 1) {
            result.registers = {std::uint16_t(here.front())};
        } else {
            result.verdict.outcome = here.isEmpty() ? Outcome::NoReply : Outcome::BadChecksum;
            if (!here.isEmpty())
                result.reply = QByteArray(7, '\x55');
        }
        end(result);
    }
    void readAddress() override {
        Result result = begin(RequestKind::AddressRead, 0xFA);
        log << QStringLiteral("a");
        int count = 0;
        for (auto it = sensors.cbegin(); it != sensors.cend(); ++it) {
            count += int(heard(it.key()).size());
            if (!heard(it.key()).isEmpty())
                result.address = std::uint8_t(it.key());
        }
        if (count != 1) {
            result.address.reset();
            result.verdict.outcome = count == 0 ? Outcome::NoReply : Outcome::BadChecksum;
        }
        end(result);
    }
    bool changeAddress(const QString &present, const QString &target) override {
        bool okPresent = false, okTarget = false;
        const int from = present.toInt(&okPresent);
        const int to = target.toInt(&okTarget);
        if (!okPresent || !okTarget || from == 0 || to < 1 || to > 35) {
            log << QStringLiteral("refused %1->%2").arg(present, target);
            return false;
        }
        Result result = begin(RequestKind::AddressChange, from);
        result.request.count = std::uint16_t(to);
        log << QStringLiteral("c%1>%2").arg(from).arg(to);
        const QList<int> moved = sensors.take(from);
        if (moved.isEmpty())
            result.verdict.outcome = Outcome::NoReply;
        else
            sensors[to] += moved;
        if (moved.size() > 1)
            result.verdict.outcome = Outcome::BadChecksum;
        end(result);
        return true;
    }

    static constexpr int kPortRate = 9600;
    bool mainPolls = false;
    survey::Reach reachedBy = survey::Reach::SerialLine;
    bool taken = false;
    int rate = kPortRate;
    QList<int> rates;      // each rate asked for, in order
    QMap<int, int> rateOf; // a station's sensors' rate, where it is not the port's
    int overlaps = 0;      // requests sent while one was in flight
    QMap<int, QList<int>> sensors;
    QStringList log;

private:
    // The sensors at the station that understand the line at its present rate.
    QList<int> heard(int station) const {
        return rateOf.value(station, kPortRate) == rate ? sensors.value(station) : QList<int>{};
    }
    Result begin(RequestKind kind, int station) {
        if (inFlight)
            ++overlaps;
        inFlight = true;
        Result result;
        result.request.kind = kind;
        result.request.station = std::uint8_t(station);
        result.wasWaiting = true;
        return result;
    }
    void end(const Result &result) {
        QTimer::singleShot(1, this, [this, result] {
            inFlight = false;
            Q_EMIT ended(result);
        });
    }
    bool inFlight = false;
};

QList<int> stationsOf(const LineSurvey &survey) {
    QList<int> stations;
    for (const survey::StationRow &row : survey.rows())
        stations << row.station;
    return stations;
}

} // namespace

// The line view's schedule and the assistant's rules, over a line of pretend sensors.
class TestLineSurvey : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void stationListsRead_data();
    void stationListsRead();
    void scanFindsTheStationsThenPollsThemInTurn();
    void aSensorAloneIsFoundByTheAddressRead();
    void everyRateIsScannedAndThePortsRatePolled();
    void throughAGatewayEachUnitIsProbedOnceAtTheLinesRate();
    void scanRulesAlongTheLineAndThroughAGateway_data();
    void scanRulesAlongTheLineAndThroughAGateway();
    void theMainWindowsPollingRefusesTheScan();
    void renumberingChangesTheRowAndRefusesANumberInUse();
    void assistantNumbersSensorsOneByOne();
    void assistantRefusesTwoAtOnceAndPassesOverANumberInUse();
    void assistantStopsWhenTheCheckFails();
};

void TestLineSurvey::stationListsRead_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("stations");
    QTest::addColumn<bool>("reads");
    QTest::newRow("range") << "2-5" << QList<int>{2, 3, 4, 5} << true;
    QTest::newRow("list and range") << "7, 2,4-5" << QList<int>{7, 2, 4, 5} << true;
    QTest::newRow("repeat dropped") << "2,2-3" << QList<int>{2, 3} << true;
    QTest::newRow("above 35") << "30-36" << QList<int>{} << false;
    QTest::newRow("zero") << "0-3" << QList<int>{} << false;
    QTest::newRow("backwards") << "5-2" << QList<int>{} << false;
    QTest::newRow("words") << "two" << QList<int>{} << false;
    QTest::newRow("empty") << "" << QList<int>{} << false;
}

void TestLineSurvey::stationListsRead() {
    QFETCH(QString, text);
    QFETCH(QList<int>, stations);
    QFETCH(bool, reads);
    const auto read = survey::readStationList(text, 1, 35);
    QCOMPARE(read.has_value(), reads);
    if (reads)
        QCOMPARE(*read, stations);
}

// Every station of the range is probed, then the address read (which collides with three
// sensors on the line and finds nobody more); then the three found are polled in turn, with
// their counts, readings and trend, and never two requests at once.
void TestLineSurvey::scanFindsTheStationsThenPollsThemInTurn() {
    FakeLine line;
    line.sensors = {{2, {200}}, {5, {500}}, {7, {700}}};
    LineSurvey survey(line);
    QSignalSpy progress(&survey, &LineSurvey::progress);
    QVERIFY(survey.scan(1, 8));
    QTRY_COMPARE(survey.phase(), LineSurvey::Phase::Polling);
    QCOMPARE(line.log.mid(0, 9),
             (QStringList{"q1", "q2", "q3", "q4", "q5", "q6", "q7", "q8", "a"}));
    QCOMPARE(progress.last(), (QList<QVariant>{9, 9}));
    QCOMPARE(stationsOf(survey), (QList<int>{2, 5, 7}));
    QTRY_VERIFY(survey.rows().at(2).good >= 2);
    line.sensors.remove(5); // unplugged: its polls fail
    const int failedBefore = survey.rows().at(1).failed;
    QTRY_VERIFY(survey.rows().at(1).failed > failedBefore);
    QVERIFY(!survey.rows().at(1).answering);
    QCOMPARE(survey.rows().at(0).lux, 200);
    QVERIFY(survey.rows().at(0).responseMs.has_value());
    QVERIFY(survey.rows().at(0).trend.size() >= 2);
    QCOMPARE(line.log.mid(9, 3), (QStringList{"q2", "q5", "q7"}));
    survey.stop();
    QTRY_COMPARE(survey.phase(), LineSurvey::Phase::Idle);
    QVERIFY(!line.taken);
    QCOMPARE(line.overlaps, 0);
}

void TestLineSurvey::aSensorAloneIsFoundByTheAddressRead() {
    FakeLine line;
    line.sensors = {{30, {300}}};
    LineSurvey survey(line);
    QVERIFY(survey.scan(1, 4));
    QTRY_COMPARE(survey.phase(), LineSurvey::Phase::Polling);
    QCOMPARE(line.log.mid(0, 6), (QStringList{"q1", "q2", "q3", "q4", "a", "q30"}));
    QCOMPARE(stationsOf(survey), QList<int>{30});
    QCOMPARE(survey.rows().front().lux, 300);
    survey.stop();
}

// At each rate the stations and the address read; the sensor found at 4800 is listed but
// not polled, for the port runs at 9600 again once the scan is done.
void TestLineSurvey::everyRateIsScannedAndThePortsRatePolled() {
    FakeLine line;
    line.sensors = {{2, {200}}, {3, {300}}};
    line.rateOf = {{3, 4800}};
    LineSurvey survey(line);
    QSignalSpy progress(&survey, &LineSurvey::progress);
    QVERIFY(survey.scan(1, 3, LineSurvey::allRates()));
    QTRY_COMPARE_WITH_TIMEOUT(survey.phase(), LineSurvey::Phase::Polling, 10000);
    QCOMPARE(line.rates, (QList<int>{4800, 9600, 14400, 19200, 9600}));
    QCOMPARE(progress.last(), (QList<QVariant>{16, 16}));
    QCOMPARE(stationsOf(survey), (QList<int>{3, 2}));
    QCOMPARE(survey.rows().at(0).baud, 4800);
    QCOMPARE(survey.rows().at(1).baud, 9600);
    QTRY_VERIFY(survey.rows().at(1).good >= 2);
    QCOMPARE(survey.rows().at(0).good, 0);
    QVERIFY(!line.log.mid(16).contains(QStringLiteral("q3"))); // not polled at 9600
    survey.stop();
    QTRY_COMPARE(survey.phase(), LineSurvey::Phase::Idle);
    QCOMPARE(line.rate, FakeLine::kPortRate);
}

// Behind a gateway the rate is the gateway's: every rate asked would probe the same units
// again, so the scan makes one pass at the port's rate, and polls what it found.
void TestLineSurvey::throughAGatewayEachUnitIsProbedOnceAtTheLinesRate() {
    FakeLine line;
    line.reachedBy = survey::Reach::Gateway;
    line.sensors = {{2, {200}}};
    LineSurvey survey(line);
    QSignalSpy progress(&survey, &LineSurvey::progress);
    QVERIFY(survey.scan(1, 3, LineSurvey::allRates()));
    QTRY_COMPARE_WITH_TIMEOUT(survey.phase(), LineSurvey::Phase::Polling, 10000);
    QCOMPARE(line.rates, (QList<int>{9600, 9600}));
    QCOMPARE(line.log.mid(0, 4), (QStringList{"q1", "q2", "q3", "a"}));
    QCOMPARE(progress.last(), (QList<QVariant>{4, 4}));
    QCOMPARE(stationsOf(survey), (QList<int>{2}));
    QTRY_VERIFY(survey.rows().at(0).good >= 2);
    QVERIFY(!line.log.mid(4).contains(QStringLiteral("q1"))); // no second pass
    survey.stop();
    QTRY_COMPARE(survey.phase(), LineSurvey::Phase::Idle);
}

// The one rule of a scan's rates and probe times, which the command line's scan and the line
// view both take: through a gateway one rate, and each probe the whole reply time (or the
// time asked), long enough for the gateway's 0B for a missing station.
void TestLineSurvey::scanRulesAlongTheLineAndThroughAGateway_data() {
    QTest::addColumn<survey::Reach>("reach");
    QTest::addColumn<QList<int>>("asked");
    QTest::addColumn<int>("askedMs"); // 0: none
    QTest::addColumn<QList<int>>("rates");
    QTest::addColumn<int>("probeMs"); // at the first rate
    using survey::Reach;
    const QList<int> all = LineSurvey::allRates();
    QTest::newRow("line, every rate") << Reach::SerialLine << all << 0 << all << 100;
    QTest::newRow("line, none asked")
        << Reach::SerialLine << QList<int>{} << 0 << QList<int>{9600} << 100;
    QTest::newRow("line, time asked") << Reach::SerialLine << all << 300 << all << 300;
    QTest::newRow("passed through, every rate")
        << Reach::PassThrough << all << 0 << QList<int>{9600} << 100;
    QTest::newRow("gateway, every rate") << Reach::Gateway << all << 0 << QList<int>{9600} << 1000;
    QTest::newRow("gateway, none asked")
        << Reach::Gateway << QList<int>{} << 0 << QList<int>{9600} << 1000;
    QTest::newRow("gateway, time asked") << Reach::Gateway << all << 400 << QList<int>{9600} << 400;
}

void TestLineSurvey::scanRulesAlongTheLineAndThroughAGateway() {
    QFETCH(survey::Reach, reach);
    QFETCH(QList<int>, asked);
    QFETCH(int, askedMs);
    QFETCH(QList<int>, rates);
    QFETCH(int, probeMs);
    const QList<int> tried = survey::scanRates(reach, 9600, asked);
    QCOMPARE(tried, rates);
    const auto wait = survey::scanProbeTime(reach, tried.front(),
                                            askedMs ? std::optional<int>(askedMs) : std::nullopt);
    QCOMPARE(int(wait.count()), probeMs);
}

void TestLineSurvey::theMainWindowsPollingRefusesTheScan() {
    FakeLine line;
    line.mainPolls = true;
    LineSurvey survey(line);
    QSignalSpy refused(&survey, &LineSurvey::refused);
    QVERIFY(!survey.scan(1, 4));
    QCOMPARE(refused.size(), 1);
    QCOMPARE(refused.front().front().value<LineSurvey::Refusal>(), LineSurvey::Refusal::MainPolls);
    QCOMPARE(survey.phase(), LineSurvey::Phase::Idle);
    QVERIFY(line.log.isEmpty());
}

// Between two polls: 5 becomes 9 and its row follows it; 2 cannot become 9, which answers
// now; a number the address change refuses sends nothing.
void TestLineSurvey::renumberingChangesTheRowAndRefusesANumberInUse() {
    FakeLine line;
    line.sensors = {{2, {200}}, {5, {500}}};
    LineSurvey survey(line);
    QSignalSpy renumbered(&survey, &LineSurvey::renumbered);
    QSignalSpy refused(&survey, &LineSurvey::refused);
    QVERIFY(survey.scan(1, 6));
    QTRY_COMPARE(survey.phase(), LineSurvey::Phase::Polling);
    QVERIFY(survey.renumber(5, QStringLiteral("9")));
    QTRY_COMPARE(renumbered.size(), 1);
    QCOMPARE(renumbered.front(), (QList<QVariant>{5, 9}));
    QCOMPARE(stationsOf(survey), (QList<int>{2, 9}));
    QVERIFY(line.log.contains(QStringLiteral("c5>9")));
    const int goodBefore = survey.rows().at(1).good;
    QTRY_VERIFY(survey.rows().at(1).good > goodBefore); // polled at its new number
    QVERIFY(!survey.renumber(2, QStringLiteral("9")));
    QCOMPARE(refused.last().front().value<LineSurvey::Refusal>(), LineSurvey::Refusal::NumberInUse);
    QVERIFY(survey.renumber(2, QStringLiteral("36")));
    QTRY_VERIFY(line.log.contains(QStringLiteral("refused 2->36")));
    QTRY_COMPARE(refused.last().front().value<LineSurvey::Refusal>(),
                 LineSurvey::Refusal::ChangeRefused);
    QCOMPARE(stationsOf(survey), (QList<int>{2, 9}));
    survey.stop();
    QTRY_COMPARE(survey.phase(), LineSurvey::Phase::Idle);
    QCOMPARE(line.overlaps, 0);
}

// Three sensors arriving at 1, each plugged once the one before is unplugged: 2, 3 and 4,
// each checked at its new number and no more at 1.
void TestLineSurvey::assistantNumbersSensorsOneByOne() {
    FakeLine line;
    CommissionAssistant assistant(line);
    QSignalSpy numbered(&assistant, &CommissionAssistant::sensorNumbered);
    QSignalSpy finished(&assistant, &CommissionAssistant::finished);
    QVERIFY(assistant.start({2, 3, 4}, std::nullopt, true));
    QTRY_COMPARE(assistant.step(), CommissionAssistant::Step::Waiting);
    for (int number = 2; number <= 4; ++number) {
        line.sensors[1] = {100 + number};
        QTRY_COMPARE(numbered.size(), number - 1);
        QCOMPARE(numbered.last(), (QList<QVariant>{number, 100 + number}));
        QVERIFY(line.log.contains(QStringLiteral("c1>%1").arg(number)));
        line.sensors.remove(number);
    }
    QTRY_COMPARE(finished.size(), 1);
    QCOMPARE(assistant.numbered(), (QList<int>{2, 3, 4}));
    QVERIFY(!line.taken);
    QCOMPARE(line.overlaps, 0);
}

// New sensors at 1 (known); 3 answers already. Two at once are told and nothing changes; once
// one is gone the other gets 2; 3 is passed over and the next one gets 4.
void TestLineSurvey::assistantRefusesTwoAtOnceAndPassesOverANumberInUse() {
    FakeLine line;
    line.sensors = {{3, {333}}, {1, {101, 111}}};
    CommissionAssistant assistant(line);
    QSignalSpy collided(&assistant, &CommissionAssistant::collided);
    QSignalSpy passedOver(&assistant, &CommissionAssistant::passedOver);
    QSignalSpy numbered(&assistant, &CommissionAssistant::sensorNumbered);
    QVERIFY(assistant.start({2, 3, 4}, 1, false));
    QTRY_COMPARE(collided.size(), 1);
    QTRY_VERIFY(line.log.count(QStringLiteral("q1")) >= 4); // still looking, told once
    QCOMPARE(collided.size(), 1);
    QVERIFY(!line.log.join(u' ').contains(u'c'));
    line.sensors[1] = {101};
    QTRY_COMPARE(numbered.size(), 1);
    QCOMPARE(numbered.last(), (QList<QVariant>{2, 101}));
    QCOMPARE(assistant.step(), CommissionAssistant::Step::Numbered);
    line.sensors.remove(2);
    line.sensors[1] = {104};
    assistant.next();
    QTRY_COMPARE(numbered.size(), 2);
    QCOMPARE(passedOver.size(), 1);
    QCOMPARE(passedOver.front().front().toInt(), 3);
    QCOMPARE(numbered.last(), (QList<QVariant>{4, 104}));
    QCOMPARE(assistant.step(), CommissionAssistant::Step::Idle);
    QCOMPARE(line.overlaps, 0);
}

// A sensor that still answers at its old number after the change (another one there took
// it too) ends the assistant with where it answers.
void TestLineSurvey::assistantStopsWhenTheCheckFails() {
    FakeLine line;
    line.sensors = {{1, {101}}};
    CommissionAssistant assistant(line);
    QSignalSpy checkFailed(&assistant, &CommissionAssistant::checkFailed);
    QSignalSpy finished(&assistant, &CommissionAssistant::finished);
    // After the change a new sensor at 1 turns up before the check at the old number.
    connect(&line, &FakeLine::ended, &line, [&line](const Result &result) {
        if (result.request.kind == RequestKind::AddressChange)
            line.sensors[1] = {111};
    });
    QVERIFY(assistant.start({2}, std::nullopt, true));
    QTRY_COMPARE(finished.size(), 1);
    QCOMPARE(checkFailed.size(), 1);
    QCOMPARE(checkFailed.front().front().toInt(), 2);
    QVERIFY(assistant.numbered().isEmpty());
}

QTEST_GUILESS_MAIN(TestLineSurvey)
#include "tst_line_survey.moc"
