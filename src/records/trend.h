#pragma once

#include "records/exchange_record.h"

#include <QString>
#include <QtGlobal>
#include <vector>

namespace records {

// A stretch of the trend: the good values and the failed exchanges from first to last. A new
// exchange is a bucket of its own (first == last); as buckets age they are merged, keeping
// their lowest and highest value so the envelope of the line stays true.
struct TrendBucket {
    qint64 first = 0; // its first exchange, milliseconds since the epoch
    qint64 last = 0;  // its last exchange
    int values = 0;   // good exchanges with a value
    int failures = 0; // failed exchanges
    int low = 0;      // lowest, highest and newest of its values, when it has values
    int high = 0;
    int latest = 0;
    double sum = 0;  // of its values, for the mean
    int station = 0; // the station asked; -1 once exchanges with several stations merged
    QString outcome; // while it is one exchange: its outcome and reason, for the CSV
    QString reason;

    int exchanges() const { return values + failures; }
};

struct TrendStatistics {
    int values = 0;   // good values in the span
    int failures = 0; // failed exchanges in the span
    int last = 0;     // when values > 0: the newest, lowest, mean and highest value
    int low = 0;
    double mean = 0;
    int high = 0;
};

// The lux values of good exchanges against wall-clock time, failed exchanges as gaps. Memory
// stays bounded however long it runs: a bucket may only span 1/kResolution of its age, so
// buckets that old enough are merged, and a span of any length ending now holds about
// kResolution buckets per doubling of its length (about 11400 of 104 bytes after a day at
// 50 ms, with room for the kResolution until the next merge: 1.3 MB).
class Trend {
public:
    // More than a chart has pixel columns, so merging never shows while the view follows.
    static constexpr qint64 kResolution = 1024;

    // A good exchange with a value becomes a point, a failed one a gap; a good exchange
    // without a value (not a data query) is passed over. A time before the last one (the
    // clock was set back) counts as the last one, so the trend stays in order.
    void add(const ExchangeRecord &record);

    bool isEmpty() const { return m_buckets.empty(); }
    qint64 firstTime() const { return m_buckets.empty() ? 0 : m_buckets.front().first; }
    qint64 lastTime() const { return m_buckets.empty() ? 0 : m_buckets.back().last; }
    const std::vector<TrendBucket> &buckets() const { return m_buckets; }

    // The buckets that start in [from, to], merged into at most `count` columns of equal
    // width: what a chart of that many pixel columns draws. Empty columns are left out.
    std::vector<TrendBucket> columns(qint64 from, qint64 to, int count) const;

    // Over the buckets that start in [from, to].
    TrendStatistics statistics(qint64 from, qint64 to) const;

    // Every bucket in the log's columns: a single exchange as its own row; a merged bucket as
    // a row with its lowest value at its first time and one with its highest at its last, and
    // a row for its failures, each saying what it stands for.
    QString csv() const;

private:
    void mergeOldBuckets();

    std::vector<TrendBucket> m_buckets;
    std::size_t m_sizeAfterMerge = 0;
};

} // namespace records
