#pragma once

#include "codec/rtu_framer.h"
#include "sim/deadline.h"
#include "sim/faults.h"
#include "sim/line.h"
#include "sim/sensor_model.h"
#include "sim/summary.h"

#include <QVarLengthArray>
#include <deque>
#include <memory>
#include <vector>

namespace sim {

// A sensor's own time between the end of a request's silence and the first byte of its
// answer, unless it is given another.
inline constexpr std::chrono::microseconds kTurnaround{500};

// One sensor on the bus.
struct BusSensor {
    SensorModel *model;
    std::chrono::microseconds turnaround;
    double dropPercent = 0; // its own answers held back, besides the line's --drop
    // It frames a request by its length and answers its turnaround after the last byte, not
    // after the silence: as standard slaves (and many field devices) do.
    bool prompt = false;
};

// Sensors and one client, the master, on a half-duplex line timed at its rate, as RS-485 is:
// - every character takes its 10 bit times on the wire;
// - everyone hears everything: each sensor hears the master's requests and the other sensors'
//   replies, the master hears the sensors; nobody hears itself, its receiver being off while
//   it talks;
// - each receiver frames what it hears by the silence of 3.5 characters, so a request that
//   follows another sensor's reply too soon is joined to it; a prompt sensor's receiver ends a
//   request as soon as its length is reached, as a slave that frames by function code does;
// - characters of two parties that overlap garble each other: a collision, counted once for
//   each two transmissions that meet;
// - a frame with more than 1.5 characters between two of its characters is discarded.
// The log has each answer as it goes out, each frame a sensor heard (once, however many heard
// it) but the other sensors' answers that checked, and each collision.
class Bus : public QObject {
    Q_OBJECT
public:
    Bus(Line &line, std::vector<BusSensor> sensors, const Faults &faults, int baud, bool log);

    LineSummary summary() const;
    // A sensor plugged in while the line runs, from its next character on; the bus keeps the
    // model.
    void plug(BusSensor setup, std::unique_ptr<SensorModel> model = {});
    // The sensor plugged in last at this station, of those still in: it hears and says no more.
    // False when there is none.
    bool unplug(int station);

private:
    static constexpr int kMaster = -1;

    // One character time on the wire, with whoever drove it: two parties when they started in
    // the same instant.
    struct Character {
        std::uint8_t byte = 0;
        Clock::time_point start;
        QVarLengthArray<int, 2> parties;
        QVarLengthArray<int, 2> transmissions;
        bool garbled = false;
        QByteArrayList announces; // the log lines of the answers this character starts
    };
    struct Sensor {
        BusSensor setup;
        SensorTally tally;
        FaultDice ownDrops;
        // When it talks, from the first byte of its answers to the end of the last one.
        Clock::time_point talkingFrom{};
        Clock::time_point transmitterFree{};
        bool plugged = true;
    };
    // A sensor's receiver on the wire, and the frame it is in.
    struct Ear {
        int owner; // the sensor's index
        codec::RtuFramer framer;
        QVarLengthArray<int, 4> parties;
        bool garbled = false;
        std::chrono::nanoseconds widestGap{0};
        Deadline silence;
        Ear(int owner, int baud) : owner(owner), framer(baud, true) {}
    };

    void onReceived(const QByteArray &bytes);
    void onNoise(qsizetype bytes, int clientRate);
    void onClientGone();
    void transmit(int party, int transmission, const QByteArray &bytes, Clock::time_point start,
                  const QByteArray &announce = {});
    void place(Character character);
    void collide(Character &a, Character &b);
    void deliverDue();
    void deliver(const Character &character);
    bool hears(const Ear &ear, const Character &character) const;
    void hear(Ear &ear, const Character &character, std::uint8_t byte);
    void onSilence(Ear &ear);
    void endFrame(Ear &ear, Clock::time_point at, bool answering = true);
    void answer(int index, const QByteArray &frame, Clock::time_point at);
    void logHeard(const QByteArray &frame, const QByteArray &verdict, Clock::time_point at);
    QByteArray name(int party) const;
    void armWire();
    static void armSilence(Ear &ear);

    Line &m_line;
    std::vector<Sensor> m_sensors;
    std::vector<std::unique_ptr<SensorModel>> m_models; // of the sensors plugged in later
    Faults m_faults;
    FaultDice m_dice;
    int m_baud;
    bool m_log;
    std::chrono::nanoseconds m_character;
    std::chrono::microseconds m_gapLimit;
    // Characters still crossing the wire, in the order they started, and the last ones that
    // crossed it, which a late-scheduled character may still meet.
    std::deque<Character> m_wire;
    std::deque<Character> m_crossed;
    // The sensors' receivers, in the sensors' order.
    std::vector<std::unique_ptr<Ear>> m_ears;
    // The frames logged last, by the moment their silence ended: heard alike by several.
    std::deque<std::pair<Clock::time_point, QByteArray>> m_recentlyLogged;
    Clock::time_point m_masterFree{};
    int m_masterTransmission = -1;
    int m_nextTransmission = 0;
    std::deque<std::pair<int, int>> m_recentCollisions;
    Deadline m_wireDue;
    long long m_collisions = 0;
    long long m_noise = 0;
    int m_bytesDropped = 0;
};

} // namespace sim
