#include "sim/rtu_server.h"

#include <cstdio>
#include <ctime>

namespace sim {

RtuServer::RtuServer(Line &line, SensorModel &model, const Faults &faults, LineTiming timing,
                     bool log)
    : m_line(line), m_model(model), m_faults(faults), m_timing(timing), m_log(log),
      m_framer(timing.baud, timing.timed), m_random(faults.seed) {
    connect(&m_line, &Line::received, this, &RtuServer::onReceived);
    connect(&m_line, &Line::clientGone, this, &RtuServer::onClientGone);
    connect(&m_silence, &Deadline::expired, this, &RtuServer::onSilence);
    connect(&m_outputDue, &Deadline::expired, this, &RtuServer::sendDue);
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

// The frame is judged as of the moment its silence ended, which is when a real slave would
// start to answer, however late this timer fired.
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
    m_outgoingLineFree = {};
    m_outputDue.stop();
    if (m_log)
        std::fprintf(stderr, "client gone: pending requests and replies discarded\n");
}

void RtuServer::process(const QByteArray &frame, Clock::time_point complete) {
    logFrame("in ", frame);
    std::optional<QByteArray> reply = m_model.handle(frame);
    if (!reply || chance(m_faults.dropPercent))
        return;
    if (chance(m_faults.corruptPercent)) {
        std::uniform_int_distribution<qsizetype> index(0, reply->size() - 1);
        std::uniform_int_distribution<int> mask(1, 255);
        const qsizetype i = index(m_random);
        (*reply)[i] = char((*reply)[i] ^ mask(m_random));
    }
    auto start = complete + m_faults.delay;
    if (m_timing.timed)
        start += kTurnaround;
    schedule(*reply, start);
}

// On a timed line each byte leaves when it has crossed the line; otherwise the reply goes in
// one piece.
void RtuServer::schedule(const QByteArray &reply, Clock::time_point start) {
    if (!m_timing.timed) {
        m_outbox.push_back({start, reply, true, reply});
    } else {
        const auto character = characterTime(m_timing.baud);
        auto at = std::max(start, m_outgoingLineFree);
        for (qsizetype i = 0; i < reply.size(); ++i) {
            at += character;
            m_outbox.push_back({at, reply.mid(i, 1), i == 0, reply});
        }
        m_outgoingLineFree = at;
    }
    sendDue();
}

void RtuServer::sendDue() {
    const auto now = Clock::now();
    while (!m_outbox.empty() && m_outbox.front().due <= now) {
        const Outgoing out = m_outbox.front();
        m_outbox.pop_front();
        if (out.first)
            logFrame("out", out.reply);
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

bool RtuServer::chance(double percent) {
    if (percent <= 0)
        return false;
    std::uniform_real_distribution<double> roll(0, 100);
    return roll(m_random) < percent;
}

// Wall-clock time to the microsecond, so that the log also measures the line's timing.
void RtuServer::logFrame(const char *direction, const QByteArray &bytes) {
    if (!m_log)
        return;
    using namespace std::chrono;
    const auto now = system_clock::now();
    const auto micros = duration_cast<microseconds>(now.time_since_epoch()).count() % 1'000'000;
    const std::time_t seconds = system_clock::to_time_t(now);
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &seconds);
#else
    localtime_r(&seconds, &local);
#endif
    char time[16];
    std::strftime(time, sizeof time, "%H:%M:%S", &local);
    std::fprintf(stderr, "%s.%06lld %s %s\n", time, static_cast<long long>(micros), direction,
                 bytes.toHex(' ').toUpper().constData());
    std::fflush(stderr);
}

} // namespace sim
