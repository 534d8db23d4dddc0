#include "cli/stations.h"

#include "cli/iso_time.h"
#include "cli/one_shot.h"
#include "cli/options.h"
#include "cli/output.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace cli {

namespace {

// The local time with its offset from UTC. Looking the offset up costs the time zone file's
// stat (a fifth of a poll's CPU); it changes only at a quarter hour, so it is looked up once
// in each.
QDateTime localTime(std::chrono::system_clock::time_point at) {
    static qint64 quarter = -1;
    static int offset = 0;
    const qint64 ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count();
    constexpr qint64 kQuarterMs = 15 * 60 * 1000;
    if (ms / kQuarterMs != quarter) {
        quarter = ms / kQuarterMs;
        offset = QDateTime::fromMSecsSinceEpoch(ms).offsetFromUtc();
    }
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::OffsetFromUTC, offset);
}

} // namespace

QString Reading::timeText() const {
    return isoTimeWithMs(time);
}

records::ExchangeRecord Reading::record() const {
    records::ExchangeRecord record;
    record.time = time;
    record.station = station;
    record.lux = lux;
    record.good = good();
    record.outcome = outcome;
    record.reason = reason;
    return record;
}

Reading readingOf(std::chrono::system_clock::time_point at, int station,
                  const ClientResult &exchange) {
    Reading reading;
    reading.at = at;
    reading.time = localTime(at);
    reading.station = station;
    if (exchange.good())
        reading.lux = exchange.firstRegister();
    reading.outcome = outcomeWord(exchange);
    if (!exchange.good())
        reading.reason = exchange.reason;
    reading.kind = exchange.result.verdict.outcome;
    reading.refused = exchange.refused;
    reading.portGone = exchange.portGone();
    reading.response = exchange.result.responseTime;
    return reading;
}

StationRound::StationRound(SensorClient &client, QList<int> stations)
    : m_client(client), m_stations(std::move(stations)) {}

void StationRound::start(std::function<void(const Reading &)> each, std::function<void()> done) {
    m_each = std::move(each);
    m_done = std::move(done);
    m_next = 0;
    m_stopped = false;
    m_alongside = m_client.engine().inFlightLimit() > 1;
    if (!m_alongside) {
        askNext();
        return;
    }
    m_readings.assign(std::size_t(m_stations.size()), std::nullopt);
    m_askedTimes.assign(std::size_t(m_stations.size()), {});
    m_given = 0;
    m_outstanding = 0;
    askAlongside();
}

// As many stations asked as may be in flight; each that ends makes room for the next, from
// the event loop.
void StationRound::askAlongside() {
    const int limit = m_client.engine().inFlightLimit();
    while (busy() && !m_stopped && m_next < m_stations.size() && m_outstanding < limit) {
        const qsizetype index = m_next++;
        const int station = m_stations[index];
        m_askedTimes[std::size_t(index)] = std::chrono::system_clock::now();
        if (m_comingBack && m_comingBack()) {
            m_readings[std::size_t(index)] =
                readingOf(m_askedTimes[std::size_t(index)], station, lostPollResult(m_client));
            continue;
        }
        ++m_outstanding;
        m_client.startAlongside(
            station,
            [station](transactions::Transactions &t) {
                t.readRegisters(registersFromZero(station, 1)); // the lux alone
            },
            [this, index, request = m_request](const ClientResult &exchange) {
                if (request == m_request)
                    endedAlongside(index, exchange);
            });
    }
    giveInOrder();
}

void StationRound::endedAlongside(qsizetype index, const ClientResult &exchange) {
    --m_outstanding;
    m_readings[std::size_t(index)] =
        readingOf(m_askedTimes[std::size_t(index)], m_stations[index], exchange);
    giveInOrder();
    if (busy() && !m_stopped && m_next < m_stations.size())
        QTimer::singleShot(0, this, &StationRound::askAlongside);
}

// The readings that have come, up to the first still awaited; the round ends once nothing is
// in flight and nothing more is to be asked.
void StationRound::giveInOrder() {
    while (busy() && m_given < m_next && m_readings[std::size_t(m_given)])
        m_each(*m_readings[std::size_t(m_given++)]);
    if (busy() && m_outstanding == 0 && (m_stopped || m_next >= m_stations.size())) {
        m_next = -1;
        if (m_done)
            m_done();
    }
}

void StationRound::askNext() {
    if (m_stopped || m_next >= m_stations.size()) {
        m_next = -1;
        if (m_done)
            m_done();
        return;
    }
    const int station = m_stations[m_next++];
    const auto at = std::chrono::system_clock::now();
    m_asked = station;
    m_askedAt = at;
    if (m_comingBack && m_comingBack()) {
        lostPoll(station, at);
        return;
    }
    // Each capture small enough for std::function to hold in place: a poll allocates nothing
    // for them. The station and its time are the round's own until the exchange ends.
    m_client.start(
        [station](transactions::Transactions &t) {
            t.readRegisters(registersFromZero(station, 1)); // the lux alone
        },
        [this, request = ++m_request](const ClientResult &exchange) {
            if (request != m_request)
                return; // cut off: its reading is given already
            const int station = m_asked;
            const auto at = m_askedAt;
            m_asked = 0;
            const Reading reading = readingOf(at, station, exchange);
            m_each(reading);
            // The next request starts from the event loop, once the engine has finished with
            // this one; the engine holds it for the line's silence. A round that ends here
            // sends nothing more, so it ends at once, without a pass of the loop per poll.
            if (m_stopped || m_next >= m_stations.size())
                askNext();
            else
                QTimer::singleShot(0, this, &StationRound::askNext);
        });
}

// The poll of a line still lost, with the reason it was lost or the last attempt failed, as
// the engine ends a poll that finds the port closed after its device went away.
void StationRound::lostPoll(int station, std::chrono::system_clock::time_point at) {
    m_asked = 0;
    m_each(readingOf(at, station, lostPollResult(m_client)));
    if (m_stopped || m_next >= m_stations.size())
        askNext();
    else
        QTimer::singleShot(0, this, &StationRound::askNext);
}

ClientResult StationRound::lostPollResult(SensorClient &client) {
    ClientResult exchange;
    exchange.result.verdict = {transactions::Outcome::PortLost};
    exchange.reason = transactions::outcomeText(exchange.result.verdict);
    if (const QString why = client.line().failureDetail(); !why.isEmpty())
        exchange.reason += QStringLiteral(" (%1)").arg(why);
    return exchange;
}

std::vector<Reading> StationRound::cutOff() {
    std::vector<Reading> readings;
    if (!busy())
        return readings;
    // A next request already on its way from the event loop finds the round over.
    m_stopped = true;
    m_done = nullptr;
    const qsizetype asked = m_next;
    m_next = -1;
    ++m_request;
    if (m_alongside) {
        for (qsizetype index = m_given; index < asked; ++index) {
            const auto &reading = m_readings[std::size_t(index)];
            readings.push_back(
                reading ? *reading
                        : cutOffReading(m_stations[index], m_askedTimes[std::size_t(index)]));
        }
        m_outstanding = 0;
        return readings;
    }
    if (m_asked)
        readings.push_back(cutOffReading(m_asked, m_askedAt));
    m_asked = 0;
    return readings;
}

Reading StationRound::cutOffReading(int station, std::chrono::system_clock::time_point at) const {
    Reading reading;
    reading.at = at;
    reading.time = localTime(at);
    reading.station = station;
    reading.outcome = QStringLiteral("cut off");
    reading.reason = QCoreApplication::translate("cli", "the watch ended before the reply came");
    reading.cutOff = true;
    return reading;
}

namespace {
const double kBinRatio = std::log(1.01);
} // namespace

void ResponseTimes::add(std::chrono::microseconds time) {
    const double us = std::max<double>(1, double(time.count()));
    const int bin = std::clamp(int(std::floor(std::log(us) / kBinRatio)), 0, kBins - 1);
    ++m_bins[std::size_t(bin)];
    ++m_count;
}

std::optional<double> ResponseTimes::quantileMs(double share) const {
    if (m_count == 0)
        return std::nullopt;
    // The nearest rank: the smallest time with at least this share at or below it.
    const long long rank = std::max(1LL, (long long)std::ceil(share * double(m_count)));
    long long seen = 0;
    for (int bin = 0; bin < kBins; ++bin) {
        seen += m_bins[std::size_t(bin)];
        if (seen >= rank)
            return std::exp((bin + 0.5) * kBinRatio) / 1000.0;
    }
    return std::nullopt;
}

void StationTally::add(const Reading &reading) {
    using transactions::Outcome;
    ++polls;
    if (reading.response)
        response.add(*reading.response);
    if (reading.good()) {
        const double lux = *reading.lux;
        luxLowest = good ? std::min(luxLowest, lux) : lux;
        luxHighest = good ? std::max(luxHighest, lux) : lux;
        luxSum += lux;
        ++good;
        failureRun = 0;
        return;
    }
    longestFailureRun = std::max(longestFailureRun, ++failureRun);
    if (reading.refused || reading.cutOff)
        ++other;
    // A gateway's 0B is the station's silence as the gateway heard it. Its 0A is not: the
    // gateway found no way to the line, and the station was never asked.
    else if (reading.kind == Outcome::NoReply || reading.kind == Outcome::Unanswered ||
             reading.kind == Outcome::GatewayNoAnswer)
        ++noReply;
    else if (reading.kind == Outcome::BadChecksum)
        ++checksumErrors;
    else if (reading.kind == Outcome::Exception)
        ++exceptions;
    else
        ++other;
}

namespace {
QString milliseconds(std::optional<double> ms) {
    return ms ? QStringLiteral("%1 ms").arg(*ms, 0, 'f', *ms < 10 ? 2 : 1) : QStringLiteral("-");
}
QJsonValue jsonMilliseconds(std::optional<double> ms) {
    return ms ? QJsonValue(std::round(*ms * 100) / 100) : QJsonValue();
}
} // namespace

QString StationTally::line() const {
    return QCoreApplication::translate("cli",
                                       "station %1: polls %2, good %3, no reply %4, checksum "
                                       "errors %5, exceptions %6, other failures %7, response "
                                       "median %8 p99 %9, longest failure run %10")
        .arg(station)
        .arg(polls)
        .arg(good)
        .arg(noReply)
        .arg(checksumErrors)
        .arg(exceptions)
        .arg(other)
        .arg(milliseconds(response.quantileMs(0.5)), milliseconds(response.quantileMs(0.99)))
        .arg(longestFailureRun);
}

QJsonObject StationTally::json() const {
    QJsonObject object{
        {QStringLiteral("station"), station},
        {QStringLiteral("polls"), polls},
        {QStringLiteral("good"), good},
        {QStringLiteral("no_reply"), noReply},
        {QStringLiteral("checksum_errors"), checksumErrors},
        {QStringLiteral("exceptions"), exceptions},
        {QStringLiteral("other_failures"), other},
        {QStringLiteral("response_median_ms"), jsonMilliseconds(response.quantileMs(0.5))},
        {QStringLiteral("response_p99_ms"), jsonMilliseconds(response.quantileMs(0.99))},
        {QStringLiteral("longest_failure_run"), longestFailureRun}};
    if (good) {
        object.insert(QStringLiteral("lux_min"), luxLowest);
        object.insert(QStringLiteral("lux_mean"), std::round(luxSum / double(good) * 10) / 10);
        object.insert(QStringLiteral("lux_max"), luxHighest);
    }
    return object;
}

WatchSummary::WatchSummary(const QList<int> &stations, int periodMs) : m_periodMs(periodMs) {
    for (int station : stations) {
        StationTally tally;
        tally.station = station;
        m_stations.push_back(tally);
    }
}

void WatchSummary::add(const Reading &reading) {
    ++m_polls;
    if (reading.portGone)
        ++m_lost;
    if (reading.good()) {
        const double lux = *reading.lux;
        m_lowest = m_good ? std::min(m_lowest, lux) : lux;
        m_highest = m_good ? std::max(m_highest, lux) : lux;
        m_sum += lux;
        ++m_good;
    }
    for (StationTally &tally : m_stations) {
        if (tally.station == reading.station)
            tally.add(reading);
    }
}

void WatchSummary::roundEnded(std::chrono::milliseconds took, bool overran) {
    m_longestRound = std::max(m_longestRound, took);
    if (overran)
        ++m_stretched;
}

QString WatchSummary::text() const {
    QString text = QCoreApplication::translate("cli", "polls %1, good %2, failed %3")
                       .arg(m_polls)
                       .arg(m_good)
                       .arg(m_polls - m_good);
    if (m_good)
        text += QCoreApplication::translate("cli", ", lux min %1 mean %2 max %3")
                    .arg(m_lowest)
                    .arg(m_sum / double(m_good), 0, 'f', 1)
                    .arg(m_highest);
    if (m_lost)
        text += QCoreApplication::translate("cli", ", port lost %1").arg(m_lost);
    text += u'\n';
    for (const StationTally &tally : m_stations)
        text += tally.line() + u'\n';
    if (m_stretched)
        text += QCoreApplication::translate("cli", "period %1 ms stretched %n time(s)", nullptr,
                                            int(m_stretched))
                    .arg(m_periodMs) +
                QCoreApplication::translate("cli", ": a round of %n station(s) took up to %1 ms\n",
                                            nullptr, int(m_stations.size()))
                    .arg(m_longestRound.count());
    return text;
}

QJsonObject WatchSummary::json() const {
    QJsonArray stations;
    for (const StationTally &tally : m_stations)
        stations.append(tally.json());
    QJsonObject object{{QStringLiteral("polls"), m_polls},
                       {QStringLiteral("good"), m_good},
                       {QStringLiteral("failed"), m_polls - m_good},
                       {QStringLiteral("port_lost"), m_lost},
                       {QStringLiteral("period_ms"), m_periodMs},
                       {QStringLiteral("periods_stretched"), m_stretched},
                       {QStringLiteral("longest_round_ms"), qint64(m_longestRound.count())},
                       {QStringLiteral("stations"), stations}};
    return object;
}

} // namespace cli
