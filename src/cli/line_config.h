#pragma once

#include "cli/options.h"

#include <QMap>
#include <QString>
#include <variant>

// A line's configuration file, as `rx4418k serve` runs it: INI sections a person edits by hand.
//
//     [line]
//     port = /dev/ttyUSB0          # or COMn, tcp://HOST:PORT
//     baud = 9600
//     period = 1000                # ms
//     timeout = 1000               # ms
//
//     [stations]
//     1 = north-wall               # station = name
//
//     [outputs]
//     metrics = 127.0.0.1:9464     # Prometheus /metrics
//     influx = http://127.0.0.1:8086/write?db=lux
//     mqtt = mqtt://127.0.0.1/greenhouse
//     csv = /var/lib/rx4418k/greenhouse.csv
//     rotate = daily
namespace cli {

// Where InfluxDB takes lines: its 1.x /write or 2.x /api/v2/write URL, and for 2.x the token.
struct InfluxTarget {
    QString url;
    QString tokenFile; // empty: no token (1.x without authentication)
};

struct LineConfig {
    QString path;
    // What the same watch command line would give; the command is Watch.
    Options options;
    QMap<int, QString> names; // a station's name, for the metrics' labels and MQTT
    QString mqttPasswordFile; // read when the line starts, as --mqtt-password-file
    QString metricsAddress;   // HOST:PORT of the /metrics endpoint; empty: none
    std::optional<InfluxTarget> influx;
};

// The file read and checked whole; or one line naming the file, the line number and the key
// (or section) that is wrong, and why.
std::variant<LineConfig, QString> readLineConfig(const QString &path);
// The same for a file's text, as if read from path.
std::variant<LineConfig, QString> parseLineConfig(const QString &path, const QString &text);

} // namespace cli
