/*
 * Runs sensor models behind a stream of bytes. What the line receives goes into the framer, and a
 * frame comes out either at once or when the silence timer fires. Both ways lead to process, which
 * offers the frame to each sensor, puts its reply through the fault dice and queues what survives
 * with a due time. sendDue writes what has come due and arms the timer for the rest. Sensors,
 * tallies and own dice share one index, so the three vectors must keep the same length and order.
 */
#include "sim/rtu_server.h"

#include "codec/frame.h"
#include "sim/line_log.h"

#include <cstdio>

namespace sim {

RtuServer::RtuServer(Line &line, std::vector<SensorModel *> sensors, const Faults &faults, int baud,
                     bool log, const std::vector<double> &drops)
    : m_line(line), m_sensors(std::move(sensors)), m_faults(faults), m_dice(faults), m_baud(baud),
      m_log(log), m_framer(baud, false) {
    for (std::size_t i = 0; i < m_sensors.size(); ++i) {
        SensorTally tally;
        tally.station = tally.address = m_sensors[i]->address();
        m_tallies.push_back(tally);
        // A list of drops shorter than the sensors leaves the rest at 0. The station is added to
        // the seed so that sensors at different stations start from different ones: with seed 7,
        // station 1 gets 8 and station 2 gets 9.
        const double drop = i < drops.size() ? drops[i] : 0;
        m_ownDrops.emplace_back(Faults{{}, drop, 0, faults.seed + tally.station});
    }
    connect(&m_line, &Line::received, this, &RtuServer::onReceived);
    connect(&m_line, &Line::noise, this, [this](qsizetype bytes, int) { m_noise += bytes; });
    connect(&m_line, &Line::clientGone, this, &RtuServer::onClientGone);
    connect(&m_silence, &Deadline::expired, this, &RtuServer::onSilence);
    connect(&m_outputDue, &Deadline::expired, this, &RtuServer::sendDue);
}

LineSummary RtuServer::summary() const {
    LineSummary summary{m_baud, false, 0, m_noise, m_tallies};
    // A write can move a sensor while it runs, so its current address is fetched here; station
    // keeps the one it started with.
    for (std::size_t i = 0; i < m_sensors.size(); ++i)
        summary.sensors[i].address = m_sensors[i]->address();
    return summary;
}

void RtuServer::onReceived(const QByteArray &bytes) {
    const auto now = Clock::now();
    for (const QByteArray &frame : m_framer.receive(bytes, now))
        process(frame, now);
    armSilence();
}

void RtuServer::armSilence() {
    if (const auto due = m_framer.silenceDue())
        m_silence.startAt(*due);
    else
        m_silence.stop();
}

// The frame is judged as of the moment its silence ended, however late this timer fired.
void RtuServer::onSilence() {
    const auto due = m_silence.due();
    if (auto frame = m_framer.endAtSilence())
        process(*frame, due);
}

// The client closed the line: whatever it asked and did not wait for is forgotten, so the next
// client starts on a quiet line.
void RtuServer::onClientGone() {
    m_framer.reset();
    m_silence.stop();
    m_outbox.clear();
    m_outputDue.stop();
    if (m_log)
        std::fprintf(stderr, "client gone: pending requests and replies discarded\n");
}

void RtuServer::process(const QByteArray &frame, Clock::time_point complete) {
    logFrame("in ", frame);
    const bool checks = codec::checksumMatches(frame);
    for (std::size_t i = 0; i < m_sensors.size(); ++i) {
        SensorTally &tally = m_tallies[i];
        ++tally.heard;
        if (!checks) {
            ++tally.bad;
            continue;
        }
        // A write takes effect here, before the dice are thrown, so holding its reply back does
        // not undo it.
        std::optional<QByteArray> reply = m_sensors[i]->handle(frame);
        if (!reply)
            continue;
        reply = m_dice.apply(*reply);
        if (reply)
            reply = m_ownDrops[i].apply(*reply);
        if (!reply) {
            ++tally.dropped;
            continue;
        }
        ++tally.answered;
        // The delay counts from the end of the frame, so a silence timer that fires late does not
        // add to it.
        m_outbox.push_back({complete + m_faults.delay, *reply});
    }
    sendDue();
}

void RtuServer::sendDue() {
    const auto now = Clock::now();
    // Only the front's due time is looked at, so a later entry cannot overtake an earlier one.
    while (!m_outbox.empty() && m_outbox.front().due <= now) {
        const Outgoing out = m_outbox.front();
        m_outbox.pop_front();
        logFrame("out", out.bytes);
        if (!m_line.write(out.bytes)) {
            ++m_repliesDropped;
            if (m_log)
                std::fprintf(stderr, "dropped %lld bytes: nobody reads the line (%d so far)\n",
                             static_cast<long long>(out.bytes.size()), m_repliesDropped);
        }
    }
    armOutput();
}

void RtuServer::armOutput() {
    if (m_outbox.empty())
        m_outputDue.stop();
    else
        m_outputDue.startAt(m_outbox.front().due);
}

void RtuServer::logFrame(const char *direction, const QByteArray &bytes) {
    if (m_log)
        logAt(Clock::now(), QByteArray(direction) + ' ' + bytes.toHex(' ').toUpper());
}

} // namespace sim
