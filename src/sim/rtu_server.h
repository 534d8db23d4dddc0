#pragma once

#include "sim/deadline.h"
#include "sim/line.h"
#include "sim/rtu_framer.h"
#include "sim/sensor_model.h"

#include <chrono>
#include <deque>
#include <random>

namespace sim {

// Faults an integrator can ask for, to see how their master copes.
struct Faults {
    std::chrono::milliseconds delay{0}; // before each answer
    double dropPercent = 0;             // requests left unanswered
    double corruptPercent = 0;          // answers with one byte flipped
    std::uint32_t seed = 0;
};

// How the line carries bytes: at once (a pseudo-terminal as it is), or timed like a real line
// at the rate, where every character takes its time and a slave answers only after the frame
// silence and its own turnaround.
struct LineTiming {
    int baud = 9600;
    bool timed = false;
};

// The sensor's own time between the end of a request and the start of its answer, on a timed
// line.
inline constexpr std::chrono::microseconds kTurnaround{500};

// Serves the sensor model on a line with Modbus RTU framing; the model decides whether and
// what to answer.
class RtuServer : public QObject {
    Q_OBJECT
public:
    RtuServer(Line &line, SensorModel &model, const Faults &faults, LineTiming timing, bool log);

private:
    struct Outgoing {
        Clock::time_point due;
        QByteArray bytes;
        bool first; // the first byte of a reply: the moment the log calls "out"
        QByteArray reply;
    };

    void onReceived(const QByteArray &bytes);
    void onSilence();
    void onClientGone();
    void process(const QByteArray &frame, Clock::time_point complete);
    void schedule(const QByteArray &reply, Clock::time_point start);
    void sendDue();
    void armOutput();
    void armSilence();
    void logFrame(const char *direction, const QByteArray &bytes);
    bool chance(double percent);

    Line &m_line;
    SensorModel &m_model;
    Faults m_faults;
    LineTiming m_timing;
    bool m_log;
    RtuFramer m_framer;
    Deadline m_silence;
    Deadline m_outputDue;
    std::deque<Outgoing> m_outbox;
    Clock::time_point m_outgoingLineFree{};
    std::mt19937 m_random;
    int m_repliesDropped = 0;
};

} // namespace sim
