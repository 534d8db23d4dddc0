#pragma once

#include "sim/line.h"
#include "sim/sensor_model.h"

#include <QTimer>
#include <chrono>
#include <random>

namespace sim {

// Faults an integrator can ask for, to see how their master copes.
struct Faults {
    std::chrono::milliseconds delay{0}; // before each answer
    double dropPercent = 0;             // requests left unanswered
    double corruptPercent = 0;          // answers with one byte flipped
    std::uint32_t seed = 0;
};

// The silence that ends an RTU frame: 3.5 character times of 11 bits, and a fixed 1.75 ms
// above 19200 baud.
std::chrono::microseconds frameSilence(int baud);

// Serves the sensor model on a line with Modbus RTU framing: a request is complete after 8
// bytes or after the frame silence; the model decides whether and what to answer.
class RtuServer : public QObject {
    Q_OBJECT
public:
    RtuServer(Line &line, SensorModel &model, const Faults &faults, int baud, bool log);

    int framesIn() const { return m_framesIn; }

private:
    void onReceived(const QByteArray &bytes);
    void onSilence();
    void process(const QByteArray &frame);
    void answer(QByteArray reply);
    void logFrame(const char *direction, const QByteArray &bytes);
    bool chance(double percent);

    Line &m_line;
    SensorModel &m_model;
    Faults m_faults;
    bool m_log;
    QByteArray m_pending;
    QTimer m_silence;
    std::mt19937 m_random;
    int m_framesIn = 0;
};

} // namespace sim
