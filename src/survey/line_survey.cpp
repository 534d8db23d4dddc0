/*
 * Runs a scan and the polling after it through one loop. sendNext() chooses a request by the
 * phase, onEnded() hands the result to the handler for it and calls sendNext() again, unless a
 * handler has started m_pause, whose timeout then makes that call. m_inFlight marks the one
 * request out; stop() and renumber() leave a flag or a waiting change for the loop when they
 * cannot act at once. Rows are added while scanning and updated while polling, and they outlast
 * finish() until the next scan.
 */
#include "survey/line_survey.h"

#include "transactions/reply_decoding.h"

#include <algorithm>

namespace survey {

namespace {
using transactions::Outcome;
using transactions::RequestKind;
using transactions::Result;
} // namespace

LineSurvey::LineSurvey(LineRequests &line, QObject *parent) : QObject(parent), m_line(line) {
    m_pause.setSingleShot(true);
    connect(&m_pause, &QTimer::timeout, this, &LineSurvey::sendNext);
    connect(&m_line, &LineRequests::ended, this, &LineSurvey::onEnded);
}

bool LineSurvey::scan(int first, int last, const QList<int> &rates) {
    if (m_phase != Phase::Idle)
        return false;
    // Taken first, so that a refused scan keeps the rows of the one before.
    if (!m_line.take()) {
        Q_EMIT refused(Refusal::MainPolls);
        return false;
    }
    m_rows.clear();
    m_rates = scanRates(m_line.reach(), m_line.portRate(), rates);
    m_rateIndex = 0;
    // Relies on scanRates() giving at least one rate.
    m_line.useRate(m_rates.front());
    m_first = first;
    m_last = last;
    m_nextProbe = first;
    m_addressAsked = false;
    m_aloneAsked = false;
    m_stopAsked = false;
    m_renumber.reset();
    setPhase(Phase::Scanning);
    sendScanProbe();
    return true;
}

void LineSurvey::stop() {
    if (m_phase == Phase::Idle)
        return;
    m_stopAsked = true;
    if (!m_inFlight)
        finish();
}

bool LineSurvey::renumber(int station, const QString &target) {
    // Looks at the port's rate only: a station found only at another rate gives -1 and is refused
    // as not polled.
    const int row = rowOf(station);
    if (row < 0 || (m_phase != Phase::Polling && m_phase != Phase::Settling)) {
        Q_EMIT refused(Refusal::NotPolling);
        return false;
    }
    if (m_renumber) {
        Q_EMIT refused(Refusal::ChangePending);
        return false;
    }
    // Text that is no number passes this test; changeAddress() judges it when its turn comes.
    bool isNumber = false;
    const int wanted = target.trimmed().toInt(&isNumber);
    if (isNumber && wanted != station && rowOf(wanted) >= 0) {
        Q_EMIT refused(Refusal::NumberInUse);
        return false;
    }
    m_renumber = std::pair{station, target};
    // Between polls; the quiet after the address read is kept.
    if (!m_inFlight && m_phase == Phase::Polling) {
        // The timer is stopped because it would otherwise fire during the change and send a second
        // request.
        m_pause.stop();
        sendNext();
    }
    return true;
}

int LineSurvey::rowOf(int station, int baud) const {
    for (qsizetype i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].station == station && m_rows[i].baud == baud)
            return int(i);
    return -1;
}

void LineSurvey::onEnded(const Result &result) {
    if (m_phase == Phase::Idle)
        return;
    // Such bytes leave m_inFlight set, as the request out still has its own end to come.
    if (endsNoRequest(result)) {
        noteLate(result.reply);
        return;
    }
    if (!m_inFlight)
        return;
    m_inFlight = false;
    if (portFailed(result)) {
        Q_EMIT refused(Refusal::PortClosed);
        finish();
        return;
    }
    // The kind is tested before the phase, because a change can go out while settling as well as
    // while polling.
    if (result.request.kind == RequestKind::AddressChange)
        onChangeResult(result);
    else if (m_phase == Phase::Scanning)
        onScanResult(result);
    else
        onPollResult(result);
    if (m_stopAsked) {
        finish();
        return;
    }
    // When endOfRate() has just started the quiet, the timer sends the next request instead.
    if (!m_pause.isActive())
        sendNext();
}

// A reply that checks and names a station probed already counts for it, whenever it came: a
// slow sensor's reply may cut into the next probe.
void LineSurvey::noteLate(const QByteArray &reply) {
    if (m_phase != Phase::Scanning)
        return;
    // m_nextProbe is one past the station being probed: with 8 in flight it is 9, so a reply from
    // 7 or 8 counts and one from 9 does not. A station that already has a row at this rate is left
    // as it is.
    const auto lux = transactions::oneRegisterReply(reply);
    if (lux && lux->first >= m_first && lux->first < m_nextProbe &&
        rowOf(lux->first, m_rates[m_rateIndex]) < 0)
        addRow(lux->first, lux->second);
}

void LineSurvey::onScanResult(const Result &result) {
    const RequestKind kind = result.request.kind;
    // The stations plus the address read: 1 to 10 makes 11 steps a rate, so two rates total 22 and
    // the second starts from 11.
    const int perRate = m_last - m_first + 2;
    const int before = int(m_rateIndex) * perRate;
    const int total = int(m_rates.size()) * perRate;
    if (kind == RequestKind::AddressRead) {
        Q_EMIT progress(before + perRate, total);
        if (result.good() && result.address && rowOf(*result.address, m_rates[m_rateIndex]) < 0) {
            // The one sensor on the line named its number: read it there.
            m_aloneAsked = true;
            // The number may lie outside the range scanned. Returning without endOfRate() lets
            // sendNext() query it at this same rate.
            m_nextProbe = *result.address;
            return;
        }
        endOfRate();
        return;
    }
    if (result.good() && !result.registers.empty())
        addRow(result.request.station, result.registers.front());
    else if (m_aloneAsked)
        addRow(result.request.station, std::nullopt); // it answered the address read
    else
        noteLate(result.reply); // an earlier station's, cut into this probe
    // That extra query closes the rate whether it was answered or not; progress already stood at
    // the rate's full count.
    if (m_aloneAsked) {
        endOfRate();
        return;
    }
    // m_nextProbe has moved on already: in a scan from 1, after station 3 it is 4, which makes 3
    // done.
    Q_EMIT progress(before + m_nextProbe - m_first, total);
}

void LineSurvey::onPollResult(const Result &result) {
    const int row = rowOf(result.request.station);
    if (row < 0 || result.request.kind != RequestKind::DataQuery)
        return;
    StationRow &station = m_rows[row];
    // A failed poll changes only this flag and the failed count; the last reading, response time
    // and trend stay.
    station.answering = result.good() && !result.registers.empty();
    if (station.answering) {
        ++station.good;
        station.lux = result.registers.front();
        // Counted from the call in query(), so a wait before the request goes out is included.
        station.responseMs = int(m_sentClock.elapsed());
        station.trend << *station.lux;
        if (station.trend.size() > kTrendLength)
            station.trend.removeFirst();
    } else {
        ++station.failed;
    }
    Q_EMIT rowChanged(row);
}

// The sensor answers a good change from its new number, which it has from then on.
void LineSurvey::onChangeResult(const Result &result) {
    const int from = result.request.station;
    // The new number is the low byte of the request's count: 0x0105 would give 5.
    const int to = result.request.count & 0xFF;
    const int row = rowOf(from);
    if (!result.good()) {
        Q_EMIT renumberFailed(from, to, result.verdict.outcome);
        return;
    }
    if (row >= 0) {
        // Only the number changes, so the row keeps its place, counts and trend, and the next poll
        // goes to the new number.
        m_rows[row].station = to;
        Q_EMIT rowChanged(row);
    }
    Q_EMIT renumbered(from, to);
}

void LineSurvey::sendNext() {
    if (m_stopAsked) {
        finish();
        return;
    }
    if (m_renumber && m_phase != Phase::Scanning) {
        // Emptied before the attempt, so each change is tried once. A refused one brings no
        // result, so the code goes on to the switch to keep the polling alive. One sent while
        // settling leaves the phase as it is, and the call after its result starts the polls.
        const auto [station, target] = *std::exchange(m_renumber, std::nullopt);
        m_inFlight = m_line.changeAddress(QString::number(station), target);
        if (m_inFlight)
            return;
        Q_EMIT refused(Refusal::ChangeRefused);
    }
    switch (m_phase) {
    case Phase::Scanning:
        sendScanProbe();
        break;
    case Phase::Settling:
        setPhase(Phase::Polling);
        m_roundClock.start();
        pollNext();
        break;
    case Phase::Polling:
        pollNext();
        break;
    case Phase::Idle:
        break;
    }
}

void LineSurvey::sendScanProbe() {
    if (m_aloneAsked) {
        query(m_nextProbe);
        return;
    }
    if (m_nextProbe <= m_last) {
        // Advanced as the probe goes out; noteLate() and the progress count both rely on that.
        query(m_nextProbe++);
        return;
    }
    m_addressAsked = true;
    m_inFlight = true;
    m_line.readAddress();
}

// Standard slaves misread the address read: the line stays quiet until they have found
// their feet again, before the next rate or the polls.
void LineSurvey::endOfRate() {
    // After the last rate the index is past the end of m_rates. startPolling() leaves Scanning at
    // once, which keeps noteLate() from using it.
    if (++m_rateIndex >= m_rates.size()) {
        m_line.useRate(m_line.portRate());
        startPolling();
        return;
    }
    // The phase stays Scanning, so the timeout goes on with the first station at the new rate.
    m_line.useRate(m_rates[m_rateIndex]);
    m_nextProbe = m_first;
    m_aloneAsked = false;
    m_pause.start(kResynchronisationMs);
}

void LineSurvey::startPolling() {
    setPhase(Phase::Settling);
    m_nextPoll = 0;
    m_pause.start(kResynchronisationMs);
}

void LineSurvey::pollNext() {
    // Without this test an empty list could reach m_rows[0] below. No timer is started, so Polling
    // then stands still until stop().
    if (std::none_of(m_rows.cbegin(), m_rows.cend(),
                     [this](const StationRow &row) { return polled(row); }))
        return; // nothing to poll at this rate: the view says so
    for (;;) {
        if (m_nextPoll >= m_rows.size()) {
            // Back to the first row before the pause, so the timer's call opens the new round
            // there.
            m_nextPoll = 0;
            const qint64 left = kShortestRoundMs - m_roundClock.elapsed();
            m_roundClock.start();
            if (left > 0) {
                m_pause.start(int(left));
                return;
            }
        }
        const StationRow &row = m_rows[m_nextPoll++];
        // Rows found at other rates are stepped over without a request.
        if (polled(row)) {
            query(row.station);
            return;
        }
    }
}

void LineSurvey::query(int station) {
    m_inFlight = true;
    m_sentClock.start();
    m_line.query(station);
}

void LineSurvey::setPhase(Phase phase) {
    if (m_phase == phase)
        return;
    m_phase = phase;
    Q_EMIT phaseChanged(phase);
}

void LineSurvey::finish() {
    m_pause.stop();
    m_inFlight = false;
    m_stopAsked = false;
    m_renumber.reset();
    // A handler of refused() may call stop() and so finish first; this keeps the line from being
    // given back twice.
    if (m_phase == Phase::Idle)
        return;
    m_line.giveBack();
    setPhase(Phase::Idle);
}

int LineSurvey::addRow(int station, std::optional<int> lux) {
    StationRow row;
    row.station = station;
    // The rate being scanned, so a station that answers at two rates gets a row for each.
    row.baud = m_rates[m_rateIndex];
    row.lux = lux;
    if (lux)
        row.trend << *lux;
    m_rows << row;
    Q_EMIT rowAdded(int(m_rows.size() - 1));
    return int(m_rows.size() - 1);
}

} // namespace survey
