#pragma once

#include "cli/stations.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <array>
#include <chrono>

// What a line under `rx4418k serve` has done, in Prometheus's text exposition format.
namespace cli {

class LineMetrics {
public:
    // Response-time buckets in seconds: from a prompt sensor at 19200 baud to the longest
    // reply time.
    static constexpr std::array<double, 10> kBuckets{0.005, 0.01, 0.02, 0.05, 0.1,
                                                     0.2,   0.5,  1,    2,    5};

    explicit LineMetrics(QMap<int, QString> names = {}) : m_names(std::move(names)) {}

    void setNames(QMap<int, QString> names) { m_names = std::move(names); }
    void add(const Reading &reading);
    void portLost() { ++m_portLost; }
    void reconnected() { ++m_reconnects; }
    // An output's counts as it has them now (mqtt, influx, csv).
    void setOutput(const QString &output, long long queued, long long delivered, long long dropped);

    // The whole page, as of now.
    QByteArray exposition(std::chrono::steady_clock::time_point now) const;

private:
    struct Station {
        std::optional<int> lux; // the last reading's, while it was good
        long long polls = 0;
        QMap<QString, long long> failures; // by outcome
        std::array<long long, kBuckets.size()> buckets{};
        long long responses = 0;
        double responseSum = 0;
        std::optional<std::chrono::steady_clock::time_point> lastGood;
    };
    struct OutputCounts {
        long long queued = 0, delivered = 0, dropped = 0;
    };

    QString labels(int station) const;
    void stationFamilies(QByteArray &page, std::chrono::steady_clock::time_point now) const;
    static void histogram(QByteArray &page, const QByteArray &labels, const Station &station);
    void outputFamilies(QByteArray &page) const;

    QMap<int, QString> m_names;
    QMap<int, Station> m_stations;
    QMap<QString, OutputCounts> m_outputs;
    long long m_portLost = 0;
    long long m_reconnects = 0;
};

// A label value as the exposition format writes it: backslash, double quote and line feed
// escaped.
QString labelValue(const QString &value);
// An outcome in the words of the rows ("no reply", "exception 2") as a label value
// ("no_reply", "exception_2").
QString outcomeLabel(const QString &outcome);

} // namespace cli
