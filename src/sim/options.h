#pragma once

#include "sim/rtu_server.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace sim {

struct Options {
    QString device; // empty: open a pseudo-terminal pair
    int baud = 9600;
    bool timedLine = false; // --line: the pty carries bytes at the pace of a line at baud
    int address = 1;
    std::optional<double> lux; // empty: the daylight curve
    Faults faults;
    bool seeded = false;
    bool log = false;
    bool help = false;
    bool version = false;
};

// Parses the arguments after the program name; on a bad one, error says what, in one line.
std::optional<Options> parseOptions(const QStringList &arguments, QString *error);

// The --help text.
QString usage();

} // namespace sim
