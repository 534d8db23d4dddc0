#pragma once

#include "cli/options.h"
#include "cli/rotating_csv.h"

#include <QString>
#include <memory>

namespace cli {

class MqttPublisher;
class Output;
struct Reading;

// Where the readings of a watch or a read go: standard output as lines, JSON objects, CSV or
// InfluxDB line protocol, a CSV file (rotated or not), an MQTT broker. Stops at the first
// reading a destination refuses, except the broker, which queues while it is away.
class WatchRows {
public:
    // port: the line's name, as the influx lines tag it. stationColumn: the lines and JSON
    // name the station (several stations, or --stations given).
    WatchRows(Output &out, const Options &options, QString port, bool stationColumn);
    ~WatchRows();

    // kDone, or the error status when a destination cannot be opened.
    int open();
    // False once a reading did not get out whole.
    bool add(const Reading &reading);
    // The error of the destination that refused a reading, with how many readings it took.
    int writeFailed();
    MqttPublisher *mqtt() { return m_mqtt.get(); }

private:
    bool toStandardOutput(const Reading &reading);

    Output &m_out;
    const Options &m_options;
    QString m_port;
    bool m_stationColumn;
    std::unique_ptr<RotatingCsv> m_csv;
    std::unique_ptr<MqttPublisher> m_mqtt;
    bool m_csvFailed = false;
    long long m_rows = 0;
};

// The JSON message of one reading on PREFIX/<station>: time, station, lux (null when the
// poll failed), outcome, and the station's name where the line has one.
QByteArray mqttReading(const Reading &reading, const QString &name = {});

} // namespace cli
