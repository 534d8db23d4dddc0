#pragma once

#include <QString>
#include <vector>

namespace sim {

// What one sensor made of the frames it heard.
struct SensorTally {
    int station = 0;          // the one it started with
    int address = 0;          // the one it answers now
    long long heard = 0;      // frames, the master's and the other sensors'
    long long answered = 0;   // replies it sent
    long long dropped = 0;    // replies it had and held back (--drop, drop=)
    long long bad = 0;        // frames that did not check: garbled, joined or a wrong CRC
    long long gaps = 0;       // frames discarded for a gap between two of their characters
    long long collisions = 0; // collisions it was a party to
};

// What the line carried since the sensor started.
struct LineSummary {
    int baud = 9600;
    bool timed = false;
    long long collisions = 0;
    long long noiseBytes = 0; // sent by a client at another rate than the line's
    std::vector<SensorTally> sensors;
};

// A few lines, each starting with "summary:", ending with a newline.
QString formatSummary(const LineSummary &summary);

} // namespace sim
