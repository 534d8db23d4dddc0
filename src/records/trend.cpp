/*
 * Keeps exchanges as buckets in time order and condenses them for a chart, for statistics and for
 * CSV. add() appends one bucket for each exchange it takes and, after enough of them, has
 * mergeOldBuckets() thin out the old ones in place. columns() merges with the same absorb(), but
 * on copies, so drawing leaves the stored buckets alone. Spans are found by binary search, which
 * needs starts that never go backwards; add() guarantees that by holding each new time at
 * lastTime() or later.
 */
#include "records/trend.h"

#include "records/csv.h"

#include <QCoreApplication>

#include <algorithm>

namespace records {

namespace {

// Folds `later` into `bucket`, which lies before it.
void absorb(TrendBucket &bucket, const TrendBucket &later) {
    // Without values, low, high and latest are only their defaults; folding those zeros in would
    // pull the lowest value down to 0.
    if (later.values > 0) {
        bucket.low = bucket.values > 0 ? std::min(bucket.low, later.low) : later.low;
        bucket.high = bucket.values > 0 ? std::max(bucket.high, later.high) : later.high;
        bucket.latest = later.latest;
        bucket.sum += later.sum;
        bucket.values += later.values;
    }
    bucket.failures += later.failures;
    bucket.last = later.last;
    if (bucket.station != later.station)
        bucket.station = -1;
    // Outcome and reason describe a single exchange, so they go as soon as there are two.
    bucket.outcome.clear();
    bucket.reason.clear();
}

// The buckets that start in [from, to], as a range of indices.
std::pair<std::size_t, std::size_t> startingIn(const std::vector<TrendBucket> &buckets, qint64 from,
                                               qint64 to) {
    const auto byStart = [](const TrendBucket &b, qint64 t) { return b.first < t; };
    const auto begin = std::lower_bound(buckets.begin(), buckets.end(), from, byStart);
    // Times are whole milliseconds, so the first start not below to + 1 is the first one after to,
    // which keeps to itself inside the span.
    const auto end = std::lower_bound(begin, buckets.end(), to + 1, byStart);
    return {std::size_t(begin - buckets.begin()), std::size_t(end - buckets.begin())};
}

QString timeText(qint64 msecs) {
    return recordTime(QDateTime::fromMSecsSinceEpoch(msecs));
}

QString stationText(const TrendBucket &bucket) {
    return bucket.station < 0 ? QString() : QString::number(bucket.station);
}

QString mergedRows(const TrendBucket &b) {
    const QString stretch =
        QCoreApplication::translate("records", "%1 至 %2").arg(timeText(b.first), timeText(b.last));
    QString rows;
    if (b.values > 0) {
        const QString count = QString::number(b.values);
        rows += csvRow(
            {timeText(b.first), QString::number(b.low), QStringLiteral("ok"), stationText(b),
             QCoreApplication::translate("records", "最小值：%1 次读数，%2").arg(count, stretch)});
        rows += csvRow(
            {timeText(b.last), QString::number(b.high), QStringLiteral("ok"), stationText(b),
             QCoreApplication::translate("records", "最大值：%1 次读数，%2").arg(count, stretch)});
    }
    if (b.failures > 0)
        rows += csvRow({timeText(b.first), QString(), QStringLiteral("failed"), stationText(b),
                        QCoreApplication::translate("records", "%1 次通讯失败，%2")
                            .arg(b.failures)
                            .arg(stretch)});
    return rows;
}

} // namespace

void Trend::add(const ExchangeRecord &record) {
    if (record.good && !record.lux)
        return;
    TrendBucket bucket;
    bucket.first = bucket.last = std::max(record.time.toMSecsSinceEpoch(), lastTime());
    bucket.station = record.station;
    bucket.outcome = record.outcome;
    bucket.reason = record.reason;
    if (record.good) {
        bucket.values = 1;
        bucket.low = bucket.high = bucket.latest = *record.lux;
        bucket.sum = *record.lux;
    } else {
        bucket.failures = 1;
    }
    m_buckets.push_back(std::move(bucket));
    // The pass over all buckets runs only after 1024 additions since the last one, which keeps the
    // average cost of an add small.
    if (m_buckets.size() >= m_sizeAfterMerge + kResolution)
        mergeOldBuckets();
}

// One pass from the oldest, in place: a bucket takes in the next one while together they span
// no more than 1/kResolution of the age of the newer one. Room is then made for the buckets
// until the next merge, and no more: a vector left to grow on its own doubles its capacity,
// twice the memory the buckets need.
void Trend::mergeOldBuckets() {
    // Age is measured from the newest exchange, not from the clock, so a trend that gets no more
    // exchanges stays as it is.
    const qint64 now = lastTime();
    std::size_t kept = 0;
    for (TrendBucket &bucket : m_buckets) {
        // For example, two single exchanges 50 ms apart merge once the newer is 50 * 1024 = 51200
        // ms old.
        if (kept > 0 &&
            (bucket.last - m_buckets[kept - 1].first) * kResolution <= now - bucket.last)
            absorb(m_buckets[kept - 1], bucket);
        else {
            // Until something merges, a bucket is already in its place, and the move would be onto
            // itself.
            if (&m_buckets[kept] != &bucket)
                m_buckets[kept] = std::move(bucket);
            ++kept;
        }
    }
    m_buckets.resize(kept);
    m_buckets.reserve(kept + kResolution);
    m_sizeAfterMerge = kept;
}

std::vector<TrendBucket> Trend::columns(qint64 from, qint64 to, int count) const {
    std::vector<TrendBucket> result;
    if (to < from || count <= 0)
        return result;
    const auto [begin, end] = startingIn(m_buckets, from, to);
    const qint64 width = to - from + 1;
    // No bucket falls in column -1, so the first one is always pushed and result.back() exists
    // before absorb() needs it.
    qint64 column = -1;
    for (std::size_t i = begin; i < end; ++i) {
        const TrendBucket &bucket = m_buckets[i];
        // From 0 to 999 with 10 columns, a start at 250 lands in 250 * 10 / 1000 = 2. As width is
        // one more than to - from, a start at to still lands in the last column, 9.
        const qint64 at = (bucket.first - from) * count / width;
        if (at == column)
            absorb(result.back(), bucket);
        else
            result.push_back(bucket);
        column = at;
    }
    return result;
}

// A bucket counts whole or not at all, by its start: one that began before from is left out even
// if it reaches into the span.
TrendStatistics Trend::statistics(qint64 from, qint64 to) const {
    TrendStatistics stats;
    if (to < from)
        return stats;
    const auto [begin, end] = startingIn(m_buckets, from, to);
    double sum = 0;
    for (std::size_t i = begin; i < end; ++i) {
        const TrendBucket &bucket = m_buckets[i];
        stats.failures += bucket.failures;
        if (bucket.values == 0)
            continue;
        stats.low = stats.values > 0 ? std::min(stats.low, bucket.low) : bucket.low;
        stats.high = stats.values > 0 ? std::max(stats.high, bucket.high) : bucket.high;
        stats.last = bucket.latest;
        stats.values += bucket.values;
        sum += bucket.sum;
    }
    // Dividing sums weighs each reading equally: a bucket of 10 and 20 and another of 60 give 90 /
    // 3 = 30, not the 37.5 of averaged means.
    if (stats.values > 0)
        stats.mean = sum / stats.values;
    return stats;
}

QString Trend::csv() const {
    QString text = logHeader();
    for (const TrendBucket &b : m_buckets) {
        if (b.exchanges() > 1) {
            text += mergedRows(b);
            continue;
        }
        ExchangeRecord record{QDateTime::fromMSecsSinceEpoch(b.first),
                              b.station,
                              std::nullopt,
                              b.values > 0,
                              b.outcome,
                              b.reason};
        // A single exchange has the same low, high and latest, so any of them is its reading.
        if (b.values > 0)
            record.lux = b.low;
        text += logRow(record);
    }
    return text;
}

} // namespace records
