#include "records/csv.h"
#include "records/trend.h"
#include "window/trend_window.h"

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScatterSeries>
#include <QTemporaryDir>
#include <QTest>
#include <QValueAxis>
#include <QWheelEvent>
#include <cmath>

using records::ExchangeRecord;
using records::Trend;
using window::TrendWindow;

namespace {

const qint64 kStart = QDateTime(QDate(2026, 12, 31), QTime(14, 0), Qt::UTC).toMSecsSinceEpoch();

ExchangeRecord exchange(qint64 ms, std::optional<int> lux, bool good) {
    return {QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC),
            1,
            lux,
            good,
            good ? QStringLiteral("ok") : QStringLiteral("no reply"),
            good ? QString() : QStringLiteral("通讯失败：1秒内无回复")};
}

// Exchanges one second apart from kStart: "120" a good value, "x" a failed exchange, "s120" a
// failed one while the window still shows 120 in grey, "n" a good exchange without a value.
template <typename Sink> void feed(Sink &sink, const QString &sequence, qint64 stepMs = 1000) {
    qint64 t = kStart;
    for (const QString &token : sequence.split(u' ', Qt::SkipEmptyParts)) {
        if (token == u"x")
            sink.add(exchange(t, std::nullopt, false));
        else if (token.startsWith(u's'))
            sink.add(exchange(t, token.mid(1).toInt(), false));
        else if (token == u"n")
            sink.add(exchange(t, std::nullopt, true));
        else
            sink.add(exchange(t, token.toInt(), true));
        t += stepMs;
    }
}

struct WindowSink {
    TrendWindow &window;
    void add(const ExchangeRecord &r) { window.addExchange(r); }
};

// The buckets as a sequence: a value, or "x" for a failure.
QString described(const std::vector<records::TrendBucket> &buckets) {
    QStringList parts;
    for (const records::TrendBucket &b : buckets)
        parts << (b.failures > 0 ? QStringLiteral("x") : QString::number(b.low));
    return parts.join(u' ');
}

QList<QList<double>> drawnLines(const TrendWindow &window) {
    QList<QList<double>> lines;
    for (const QList<QPointF> &line : window.drawnLines()) {
        QList<double> values;
        for (const QPointF &p : line)
            values << p.y();
        lines << values;
    }
    return lines;
}

QScatterSeries *scatter(const TrendWindow &window, int index) {
    QList<QScatterSeries *> found;
    for (QAbstractSeries *series : window.chart()->series())
        if (auto *s = qobject_cast<QScatterSeries *>(series))
            found << s;
    return found.value(index);
}

// A day of polling at 50 ms: a noisy 950 to 1050, a failure every 997th poll, one bright
// spike at 03:00 and one dark dip at 15:00.
struct PolledDay {
    static constexpr qint64 kPeriod = 50;
    static constexpr qint64 kPolls = 24 * 3600 * 1000 / kPeriod;
    static constexpr qint64 kSpike = 3 * 3600 * 1000 / kPeriod;
    static constexpr qint64 kDip = 15 * 3600 * 1000 / kPeriod;
    Trend trend;
    qint64 goods = 0, failures = 0;
    double sum = 0;
    std::size_t spareRoom = 0; // the most room the buckets' vector held beyond them, all day

    static std::optional<int> valueAt(qint64 i) {
        if (i % 997 == 0)
            return std::nullopt;
        if (i == kSpike)
            return 5000;
        if (i == kDip)
            return 3;
        return 950 + int((i * 7919) % 101);
    }
    PolledDay() {
        for (qint64 i = 0; i < kPolls; ++i) {
            const std::optional<int> value = valueAt(i);
            trend.add(exchange(kStart + i * kPeriod, value, value.has_value()));
            value ? (++goods, sum += *value) : ++failures;
            spareRoom = std::max(spareRoom, trend.buckets().capacity() - trend.buckets().size());
        }
    }
    static qint64 timeOf(qint64 poll) { return kStart + poll * kPeriod; }
};

} // namespace

class TestTrend : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void pointsAndGaps_data();
    void pointsAndGaps();
    void statisticsOverASpan_data();
    void statisticsOverASpan();
    void aDayStaysSmallAndKeepsItsEnvelope();
    void exportHasTheLogsColumns();
    void windowDrawsLinesGapsAndStatistics();
    void moreGapsAddNothingToTheChart();
    void luxAxisMovesOnlyForValuesThatLeaveIt();
    void luxAxisTicksAreRound();
    void zoomAndPanStopFollowingUntilAsked();
    void savesImageAndData();
};

void TestTrend::pointsAndGaps_data() {
    QTest::addColumn<QString>("exchanges");
    QTest::addColumn<QString>("buckets");
    QTest::newRow("good values are points") << "120 130 125"
                                            << "120 130 125";
    QTest::newRow("a failure is a gap, not a zero") << "120 x 125"
                                                    << "120 x 125";
    QTest::newRow("a stale value is no new point") << "120 s120 s120 125"
                                                   << "120 x x 125";
    QTest::newRow("a zero read is a point") << "0 x 0"
                                            << "0 x 0";
    QTest::newRow("good without a value is passed over") << "120 n 125"
                                                         << "120 125";
    QTest::newRow("starts with failures") << "x s7 130"
                                          << "x x 130";
}

void TestTrend::pointsAndGaps() {
    QFETCH(QString, exchanges);
    QFETCH(QString, buckets);
    Trend trend;
    feed(trend, exchanges);
    QCOMPARE(described(trend.buckets()), buckets);
}

// Against the values themselves, over spans ending at the latest exchange and one in the
// past. Two hours at one a second: the older part of the trend is merged by then.
void TestTrend::statisticsOverASpan_data() {
    QTest::addColumn<qint64>("fromAgoS");
    QTest::addColumn<qint64>("toAgoS");
    QTest::newRow("1 min") << qint64(60) << qint64(0);
    QTest::newRow("10 min") << qint64(600) << qint64(0);
    QTest::newRow("all") << qint64(7200) << qint64(0);
    QTest::newRow("a minute, 5 min ago") << qint64(360) << qint64(300);
}

void TestTrend::statisticsOverASpan() {
    QFETCH(qint64, fromAgoS);
    QFETCH(qint64, toAgoS);
    constexpr qint64 kSeconds = 7200;
    const auto value = [](qint64 s) { return int((s * 37) % 1000) + (s % 13 == 0 ? 4000 : 0); };
    Trend trend;
    for (qint64 s = 0; s <= kSeconds; ++s)
        trend.add(exchange(kStart + s * 1000, s % 17 ? std::optional(value(s)) : std::nullopt,
                           s % 17 != 0));
    int count = 0, failures = 0, low = INT_MAX, high = INT_MIN, last = 0;
    double sum = 0;
    for (qint64 s = kSeconds - fromAgoS; s <= kSeconds - toAgoS; ++s) {
        if (s % 17 == 0) {
            ++failures;
            continue;
        }
        ++count;
        sum += value(s);
        low = std::min(low, value(s));
        high = std::max(high, value(s));
        last = value(s);
    }
    const qint64 end = kStart + kSeconds * 1000;
    const records::TrendStatistics stats =
        trend.statistics(end - fromAgoS * 1000, end - toAgoS * 1000);
    QCOMPARE(stats.values, count);
    QCOMPARE(stats.failures, failures);
    QCOMPARE(stats.low, low);
    QCOMPARE(stats.high, high);
    QCOMPARE(stats.last, last);
    QCOMPARE(stats.mean, sum / count);
    QVERIFY(trend.buckets().size() < std::size_t(kSeconds)); // merged: the test saw old buckets
}

void TestTrend::aDayStaysSmallAndKeepsItsEnvelope() {
    const PolledDay day;
    const Trend &trend = day.trend;
    QVERIFY2(trend.buckets().size() < 20000, qPrintable(QString::number(trend.buckets().size())));
    // Room for the buckets until the next merge at most, never twice what they need.
    QVERIFY2(day.spareRoom <= std::size_t(Trend::kResolution),
             qPrintable(QString::number(day.spareRoom)));

    const records::TrendStatistics all = trend.statistics(trend.firstTime(), trend.lastTime());
    QCOMPARE(all.values, day.goods);
    QCOMPARE(all.failures, day.failures);
    QCOMPARE(all.low, 3);
    QCOMPARE(all.high, 5000);
    QVERIFY(qFuzzyCompare(all.mean, day.sum / day.goods));

    // The whole day on 800 columns, and the hour around the spike: each extreme is in the
    // column of its time.
    const auto columnAt = [](const std::vector<records::TrendBucket> &columns, qint64 t) {
        return *std::find_if(columns.begin(), columns.end(),
                             [t](const records::TrendBucket &c) { return c.last >= t; });
    };
    const auto dayColumns = trend.columns(trend.firstTime(), trend.lastTime(), 800);
    QVERIFY(dayColumns.size() <= 800);
    QCOMPARE(columnAt(dayColumns, PolledDay::timeOf(PolledDay::kSpike)).high, 5000);
    QCOMPARE(columnAt(dayColumns, PolledDay::timeOf(PolledDay::kDip)).low, 3);
    const qint64 spike = PolledDay::timeOf(PolledDay::kSpike);
    const auto hourColumns = trend.columns(spike - 1'800'000, spike + 1'800'000, 800);
    QCOMPARE(columnAt(hourColumns, spike).high, 5000);
    for (const records::TrendBucket &c : hourColumns)
        QVERIFY(c.values == 0 || c.low >= 950 || c.first > spike || c.last < spike);

    // The last minute stays as polled: one bucket per exchange.
    const qint64 minuteAgo = trend.lastTime() - 50'000;
    const auto recent = trend.columns(minuteAgo, trend.lastTime(), 100000);
    QCOMPARE(qint64(recent.size()), 50'000 / PolledDay::kPeriod + 1);

    // Exported, the envelope is still there.
    int lowest = INT_MAX, highest = INT_MIN;
    for (const QStringList &row : records::parseCsv(trend.csv())) {
        bool ok = false;
        const int lux = row.value(1).toInt(&ok);
        if (ok) {
            lowest = std::min(lowest, lux);
            highest = std::max(highest, lux);
        }
    }
    QCOMPARE(lowest, 3);
    QCOMPARE(highest, 5000);
}

void TestTrend::exportHasTheLogsColumns() {
    Trend trend;
    feed(trend, "120 s120 125");
    trend.add({QDateTime::fromMSecsSinceEpoch(kStart + 5000, Qt::UTC), 7, std::nullopt, false,
               QStringLiteral("exception 2"), QStringLiteral("设备异常回复 02, \"非法数据地址\"")});
    const std::vector<QStringList> rows = records::parseCsv(trend.csv());
    QCOMPARE(rows.size(), std::size_t(5));
    QCOMPARE(rows[0].join(u','), QStringLiteral("time,lux,outcome,station,reason"));
    const QStringList expected[] = {
        {"120", "ok", "1", ""},
        {"", "no reply", "1", "通讯失败：1秒内无回复"},
        {"125", "ok", "1", ""},
        {"", "exception 2", "7", "设备异常回复 02, \"非法数据地址\""},
    };
    const qint64 times[] = {kStart, kStart + 1000, kStart + 2000, kStart + 5000};
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(rows[i + 1].mid(1), expected[i]);
        QCOMPARE(records::parseRecordTime(rows[i + 1][0]).toMSecsSinceEpoch(), times[i]);
    }
}

// A few exchanges 5 s apart, each in a column of its own on the 10-minute span.
void TestTrend::windowDrawsLinesGapsAndStatistics() {
    QLocale::setDefault(QLocale(QLocale::German)); // the mean is written with a point anyway
    TrendWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    WindowSink sink{window};
    feed(sink, "100 200 x 300 400 s400 n 501", 5000);
    window.redraw();
    QLocale::setDefault(QLocale::c());

    QCOMPARE(drawnLines(window), (QList<QList<double>>{{100, 200}, {300, 400}}));
    const QScatterSeries *lone = scatter(window, 0);
    const QScatterSeries *marks = scatter(window, 1);
    QCOMPARE(lone->count(), 1);
    QCOMPARE(lone->at(0).y(), 501.0);
    QCOMPARE(marks->count(), 2);
    QCOMPARE(marks->at(0).x(), double(kStart + 10000));
    QCOMPARE(marks->at(1).x(), double(kStart + 25000));
    QCOMPARE(window.shownTo(), kStart + 35000);
    // The 10-minute span is not filled yet: what there is fills the plot.
    QCOMPARE(window.shownFrom(), kStart);

    const QString stats = window.findChild<QLabel *>(QStringLiteral("statistics"))->text();
    QCOMPARE(stats.split(u'\n'), (QStringList{"最新  501 lx", "最小  100 lx", "平均  300.2 lx",
                                              "最大  501 lx", "读数  5", "失败  2"}));
}

// Polling at 50 ms with a failure every few seconds, for longer than the 10-minute span: the
// view fills up with gaps, and the chart draws them all with the items it had at the start.
void TestTrend::moreGapsAddNothingToTheChart() {
    TrendWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const auto items = [&window] { return window.chart()->scene()->items().size(); };
    const qsizetype itemsAtStart = items();
    const qint64 polls = 15 * 60 * 1000 / PolledDay::kPeriod;
    for (qint64 i = 0; i < polls; ++i) {
        const bool failed = i % 53 == 0; // every 2.65 s
        window.addExchange(exchange(kStart + i * PolledDay::kPeriod,
                                    failed ? std::nullopt : std::optional<int>(1000 + int(i % 7)),
                                    !failed));
        if (i % 2 == 0) // as often as it redraws
            window.redraw();
    }
    // Hundreds of gaps in view, each breaking the line.
    const auto lines = window.drawnLines().size();
    QVERIFY2(lines > 100, qPrintable(QString::number(lines)));
    // The scatter series draw each of their points as an item of its own; nothing else is new.
    const qsizetype marked = scatter(window, 0)->count() + scatter(window, 1)->count();
    // Round ticks may be fewer than the empty axis had: fewer grid lines, nothing added.
    QVERIFY2(items() - marked <= itemsAtStart,
             qPrintable(QStringLiteral("%1 > %2").arg(items() - marked).arg(itemsAtStart)));
    QCOMPARE(window.chart()->series().size(), 2); // the lone values and the failures' marks
    qsizetype points = 0;
    for (const QList<QPointF> &line : window.drawnLines())
        points += line.size();
    // At most a lowest and a highest value for each pixel column.
    QVERIFY2(points <= 2 * qsizetype(window.chart()->plotArea().width()) + 2,
             qPrintable(QString::number(points)));
}

// Noise inside the axis keeps it where it stands; a value beyond it, or a level that shrinks
// to less than half of what it was set for, sets it again, with its margin, on round ticks.
void TestTrend::luxAxisMovesOnlyForValuesThatLeaveIt() {
    TrendWindow window;
    window.setSpan(TrendWindow::Span::OneMinute);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const auto *axis = qobject_cast<QValueAxis *>(window.chart()->axes(Qt::Vertical).value(0));
    QVERIFY(axis);
    const auto range = [axis] { return std::pair{axis->min(), axis->max()}; };
    WindowSink sink{window};
    feed(sink, "1000 1200");
    window.redraw();
    QCOMPARE(range(), (std::pair{900.0, 1300.0}));
    // A minute on, 1000 has left the span: 1050 to 1200 still fit the axis.
    window.addExchange(exchange(kStart + 61'000, 1050, true));
    window.addExchange(exchange(kStart + 62'000, 1200, true));
    window.redraw();
    QCOMPARE(range(), (std::pair{900.0, 1300.0}));
    window.addExchange(exchange(kStart + 63'000, 1300, true));
    window.redraw();
    QCOMPARE(range(), (std::pair{1000.0, 1400.0}));
    // Another minute on only the last two are shown: 10 to 12 lux in a 275 lux axis.
    window.addExchange(exchange(kStart + 130'000, 10, true));
    window.addExchange(exchange(kStart + 131'000, 12, true));
    window.redraw();
    QCOMPARE(range(), (std::pair{9.0, 13.0}));
}

// The lux axis ticks fall on round values whatever the readings: no 26416, 26568.
void TestTrend::luxAxisTicksAreRound() {
    TrendWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const auto *axis = qobject_cast<QValueAxis *>(window.chart()->axes(Qt::Vertical).value(0));
    QVERIFY(axis);
    WindowSink sink{window};
    feed(sink, "26423 26501 26460 26559");
    window.redraw();
    QVERIFY(axis->min() <= 26423 && axis->max() >= 26559);
    const double step = (axis->max() - axis->min()) / (axis->tickCount() - 1);
    const double decade = std::pow(10.0, std::floor(std::log10(step)));
    const double mantissa = step / decade;
    QVERIFY2(qFuzzyCompare(mantissa, 1.0) || qFuzzyCompare(mantissa, 2.0) ||
                 qFuzzyCompare(mantissa, 2.5) || qFuzzyCompare(mantissa, 5.0),
             qPrintable(QString::number(step)));
    QCOMPARE(std::fmod(axis->min(), step), 0.0);
}

void TestTrend::zoomAndPanStopFollowingUntilAsked() {
    TrendWindow window;
    window.setSpan(TrendWindow::Span::OneMinute);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    WindowSink sink{window};
    feed(sink, "10 20 30 40 50 60 70 80 90 100", 5000);
    window.redraw();
    auto *follow = window.findChild<QPushButton *>(QStringLiteral("follow"));
    QVERIFY(window.isFollowing() && !follow->isEnabled());

    // The wheel turned forward over the middle of the plot: a narrower range about its middle.
    auto *view = window.findChild<QChartView *>(QStringLiteral("chart"));
    const QRectF plot = window.chart()->plotArea();
    const QPointF middle = view->mapFromScene(window.chart()->mapToScene(plot.center()));
    const qint64 middleTime = (window.shownFrom() + window.shownTo()) / 2;
    // The 45 s of readings fill the plot (the one-minute span is not full yet).
    QCOMPARE(window.shownTo() - window.shownFrom(), qint64(45'000));
    QWheelEvent wheel(middle, view->viewport()->mapToGlobal(middle), {}, {0, 120}, Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view->viewport(), &wheel);
    QVERIFY(!window.isFollowing() && follow->isEnabled());
    QCOMPARE(window.shownTo() - window.shownFrom(), qint64(36'000)); // four fifths of it
    QVERIFY(qAbs((window.shownFrom() + window.shownTo()) / 2 - middleTime) < 1000);

    // Dragged a quarter of the plot to the right: earlier times come into view.
    const qint64 before = window.shownFrom();
    const QPointF to = middle + QPointF(plot.width() / 4, 0);
    QMouseEvent press(QEvent::MouseButtonPress, middle, view->viewport()->mapToGlobal(middle),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent move(QEvent::MouseMove, to, view->viewport()->mapToGlobal(to), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, to, view->viewport()->mapToGlobal(to),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    for (QMouseEvent *event : {&press, &move, &release})
        QApplication::sendEvent(view->viewport(), event);
    QVERIFY(qAbs(before - window.shownFrom() - 9'000) < 500); // a quarter of 36 s

    // New exchanges leave the operator's range alone, until "跟随最新".
    const qint64 heldFrom = window.shownFrom();
    window.addExchange(exchange(kStart + 120'000, 110, true));
    window.redraw();
    QCOMPARE(window.shownFrom(), heldFrom);
    follow->click();
    QVERIFY(window.isFollowing());
    QCOMPARE(window.shownTo(), kStart + 120'000);
    QCOMPARE(window.shownTo() - window.shownFrom(), qint64(60'000));
}

void TestTrend::savesImageAndData() {
    QTemporaryDir dir;
    TrendWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    WindowSink sink{window};
    feed(sink, "100 x 300");
    window.redraw();
    const QString image = dir.filePath("trend.png");
    QVERIFY(window.saveImage(image));
    const QImage saved(image, "PNG");
    QCOMPARE(saved.size(), window.findChild<QChartView *>(QStringLiteral("chart"))->size());

    const QString data = dir.filePath("trend.csv");
    QVERIFY(window.saveData(data));
    QFile file(data);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), window.trend().csv().toUtf8());
    QString error;
    QVERIFY(!window.saveData(dir.path(), &error));
    QVERIFY(!error.isEmpty());
}

QTEST_MAIN(TestTrend)
#include "tst_trend.moc"
