#pragma once

#include "cli/sensor_client.h"
#include "records/exchange_record.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <array>
#include <chrono>
#include <functional>
#include <optional>
#include <vector>

// Several sensors on one line: the list of stations, one poll of each in turn, and what
// each station's polls came to.
namespace cli {

// One poll of one station as every destination of watch takes it.
struct Reading {
    std::chrono::system_clock::time_point at; // when its request was started
    // The same time as the records and lines show it: local, with its offset from UTC, taken
    // once (each look at the local time zone costs a system call or two).
    QDateTime time;
    int station = 0;
    std::optional<int> lux; // from a good reply only
    QString outcome;        // in a word or two: "ok", "no reply", ...
    QString reason;         // why it failed, in the sensor tool's words; empty when good
    transactions::Outcome kind = transactions::Outcome::Good;
    bool refused = false;
    bool portGone = false;
    bool cutOff = false; // sent, and the watch ended before its reply could come
    // From the request going out to the first byte heard back, when one came.
    std::optional<std::chrono::microseconds> response;

    bool good() const { return lux.has_value(); }
    // ISO 8601 with milliseconds and the offset, as watch's lines show it.
    QString timeText() const;
    records::ExchangeRecord record() const;
};

// The response time is the engine's: from the request leaving to its reply's first byte.
Reading readingOf(std::chrono::system_clock::time_point at, int station,
                  const ClientResult &exchange);

// Polls a list of stations once each, one after the other: the engine keeps one request in
// flight and the line's silence before each, and a station that does not answer holds the
// next back only for its reply time. Where the engine may hold several in flight (a Modbus
// TCP gateway that queues), that many stations are asked at once, each reading still given in
// the order of the list.
class StationRound : public QObject {
    Q_OBJECT
public:
    StationRound(SensorClient &client, QList<int> stations);

    // Starts a round; each reading goes to `each` as its exchange ends, then `done` is called,
    // from within the end of the last exchange: `done` starts no request itself.
    void start(std::function<void(const Reading &)> each, std::function<void()> done);
    bool busy() const { return m_next >= 0; }
    // No further station of this round is asked; the one waiting still ends.
    void stop() { m_stopped = true; }
    // Ends the round at once: each request in flight as a reading "cut off", whose reply is no
    // longer taken, after the readings held back for the order of the list.
    std::vector<Reading> cutOff();
    const QList<int> &stations() const { return m_stations; }
    // True while the line is lost and an attempt to bring it back is under way: a poll then
    // ends at once as "port lost" instead of waiting for the attempt.
    void setLineComingBack(std::function<bool()> comingBack) {
        m_comingBack = std::move(comingBack);
    }

private:
    void askNext();
    void lostPoll(int station, std::chrono::system_clock::time_point at);
    static ClientResult lostPollResult(SensorClient &client);
    void askAlongside();
    void endedAlongside(qsizetype index, const ClientResult &exchange);
    void giveInOrder();
    Reading cutOffReading(int station, std::chrono::system_clock::time_point at) const;

    SensorClient &m_client;
    QList<int> m_stations;
    qsizetype m_next = -1; // the next station's index; -1 between rounds
    bool m_stopped = false;
    int m_asked = 0; // the station of the request in flight
    std::chrono::system_clock::time_point m_askedAt;
    quint64 m_request = 0; // counts requests; an ended exchange of an earlier one is not taken
    std::function<void(const Reading &)> m_each;
    std::function<void()> m_done;
    std::function<bool()> m_comingBack;
    // With several in flight: each station's reading by its place in the list, and when it was
    // asked; the readings given so far, and the requests still in flight.
    bool m_alongside = false;
    std::vector<std::optional<Reading>> m_readings;
    std::vector<std::chrono::system_clock::time_point> m_askedTimes;
    qsizetype m_given = 0;
    int m_outstanding = 0;
};

// Response times kept as a histogram of bins 1 % wide, so that a run of weeks keeps its
// median and 99th percentile in a fixed space.
class ResponseTimes {
public:
    void add(std::chrono::microseconds time);
    long long count() const { return m_count; }
    // The time below which this share (0 to 1) of the responses came, in milliseconds; the
    // middle of its bin.
    std::optional<double> quantileMs(double share) const;

private:
    static constexpr int kBins = 1600; // 1 us to beyond 60 s
    std::array<long long, kBins> m_bins{};
    long long m_count = 0;
};

// What one station's polls came to.
struct StationTally {
    int station = 0;
    long long polls = 0, good = 0, noReply = 0, checksumErrors = 0, exceptions = 0, other = 0;
    int failureRun = 0, longestFailureRun = 0;
    double luxSum = 0, luxLowest = 0, luxHighest = 0;
    ResponseTimes response;

    void add(const Reading &reading);
    QString line() const;
    QJsonObject json() const;
};

// A watch's summary: all polls together, each station, and the rounds that ran over the period.
class WatchSummary {
public:
    explicit WatchSummary(const QList<int> &stations, int periodMs);

    void add(const Reading &reading);
    void roundEnded(std::chrono::milliseconds took, bool overran);
    long long polls() const { return m_polls; }
    long long good() const { return m_good; }
    const std::vector<StationTally> &stations() const { return m_stations; }

    // Lines for standard error: the totals first (polls, good, failed, lux), then a line for
    // each station, then the stretched periods when there were any.
    QString text() const;
    QJsonObject json() const;

private:
    std::vector<StationTally> m_stations;
    int m_periodMs;
    long long m_polls = 0, m_good = 0, m_lost = 0;
    double m_sum = 0, m_lowest = 0, m_highest = 0;
    long long m_stretched = 0;
    std::chrono::milliseconds m_longestRound{0};
};

} // namespace cli
