#pragma once

#include "codec/rtu_framer.h"
#include "sim/deadline.h"
#include "sim/faults.h"
#include "sim/line.h"
#include "sim/sensor_model.h"
#include "sim/summary.h"

#include <deque>
#include <vector>

namespace sim {

// Serves sensor models on a line whose bytes arrive as they come (a pseudo-terminal as it is,
// or a real serial port), with Modbus RTU framing: every sensor hears each frame of the
// master's, in station order, and the models decide whether and what to answer. The answers
// leave in that order, each in one piece; the line's own timing is not simulated here.
class RtuServer : public QObject {
    Q_OBJECT
public:
    // drops: each sensor's own share of answers held back, besides faults.dropPercent.
    RtuServer(Line &line, std::vector<SensorModel *> sensors, const Faults &faults, int baud,
              bool log, const std::vector<double> &drops = {});

    LineSummary summary() const;

private:
    struct Outgoing {
        Clock::time_point due;
        QByteArray bytes;
    };

    void onReceived(const QByteArray &bytes);
    void onSilence();
    void onClientGone();
    void process(const QByteArray &frame, Clock::time_point complete);
    void sendDue();
    void armOutput();
    void armSilence();
    void logFrame(const char *direction, const QByteArray &bytes);

    Line &m_line;
    std::vector<SensorModel *> m_sensors;
    std::vector<SensorTally> m_tallies;
    Faults m_faults;
    FaultDice m_dice;
    std::vector<FaultDice> m_ownDrops;
    int m_baud;
    bool m_log;
    codec::RtuFramer m_framer;
    Deadline m_silence;
    Deadline m_outputDue;
    std::deque<Outgoing> m_outbox;
    long long m_noise = 0;
    int m_repliesDropped = 0;
};

} // namespace sim
