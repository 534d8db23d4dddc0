#pragma once

#include "sim/faults.h"

#include <chrono>
#include <vector>

#include <QString>
#include <QStringList>
#include <optional>

namespace sim {

// One sensor on the line, as --sensor gives it: its station and what it has of its own.
struct SensorSpec {
    int station = 1;
    std::optional<std::chrono::microseconds> turnaround; // empty: 0.5 ms plus --delay
    std::optional<double> lux;                           // empty: the line's light
    std::optional<double> dropPercent;                   // its own share of answers held back
    // It frames a request by its length, as most standard slaves do, and answers its
    // turnaround after the request's last byte, without waiting for the silence.
    bool prompt = false;
    bool operator==(const SensorSpec &) const = default;
};

// How long the Modbus TCP gateway waits for a station before it answers 0x0B, unless told:
// what converters are commonly set to.
inline constexpr std::chrono::milliseconds kGatewayTimeout{1000};

struct Options {
    QString device;    // empty: open a pseudo-terminal pair
    QString tcp;       // HOST:PORT: serve over TCP instead, as a gateway would
    QString modbusTcp; // HOST:PORT: serve Modbus TCP, as a converting gateway would
    std::chrono::milliseconds gatewayTimeout = kGatewayTimeout;
    int baud = 9600;
    bool timedLine = false; // --line: the pty carries bytes at the pace of a line at baud
    bool prompt = false;    // --prompt: every sensor answers without waiting for the silence
    QString control;        // --control: the named pipe that plugs sensors in and out
    int address = 1;
    bool addressGiven = false;
    std::vector<SensorSpec> sensors; // empty: one at --address
    std::optional<double> lux;       // empty: the daylight curve
    Faults faults;
    bool seeded = false;
    bool log = false;
    bool help = false;
    bool version = false;
};

// "STATION[:key=value,...,prompt]", as --sensor and the control's add take it.
std::optional<SensorSpec> sensorSpec(const QString &text);

// Parses the arguments after the program name; on a bad one, error says what, in one line.
std::optional<Options> parseOptions(const QStringList &arguments, QString *error);

// The sensors on the line, in station order: those of --sensor, or the one at --address.
std::vector<SensorSpec> sensorsOnLine(const Options &options);

// The --help text.
QString usage();

} // namespace sim
