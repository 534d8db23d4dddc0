#pragma once

#include "cli/mqtt_publisher.h"
#include "cli/rotating_csv.h"
#include "codec/register_map.h"
#include "transactions/modbus_tcp_framing.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>
#include <variant>

// The command line of rx4418k, read into one struct before anything is opened.
namespace cli {

inline constexpr int kLowestRate = 1200;
inline constexpr int kHighestRate = 115200;
// The rates --baud and --bauds take: those a serial line runs at, from 1200 to 115200, with
// 14400, which the window's rate list offers, among them. A rate between them (19201, a typo)
// is refused, since it would open a line that no sensor listens on.
inline constexpr int kLineRates[] = {1200, 2400, 4800, 9600, 14400, 19200, 38400, 57600, 115200};
inline constexpr int kHighestStation = 247;
inline constexpr int kHighestAddress = 35; // what the sensor's address change takes
inline constexpr int kHighestPort = 255;
inline constexpr int kDefaultRate = 9600;
inline constexpr int kDefaultPeriodMs = 1000;
// --timeout: how long a request waits for its whole reply, counted from when it goes out.
inline constexpr int kShortestTimeoutMs = 10;
inline constexpr int kLongestTimeoutMs = 60000;
// --in-flight: the most requests a Modbus TCP gateway that queues is given at once.
inline constexpr int kMostInFlight = transactions::ModbusTcpFraming::kMostInFlight;

// The parameter rows by the names the command line uses, in register order.
inline const QStringList kParameterNames = codec::parameterNames();

// A whole number from first to last; empty otherwise (NaN, 1.5, 300 for a station).
std::optional<int> wholeNumberIn(const QString &text, int first, int last);
// One of kLineRates; empty otherwise.
std::optional<int> lineRate(const QString &text);
// "1200, 2400, …, 115200", for the messages that refuse a rate.
QString lineRateList();

inline const QByteArray kMqttPasswordVariable = "RX4418K_MQTT_PASSWORD";

struct WatchOptions {
    int periodMs = kDefaultPeriodMs;
    long long count = 0; // 0: until a signal
    QString csv;         // a file, "-" for standard output, empty for none
    Rotation rotate = Rotation::None;
    std::optional<MqttTarget> mqtt;
    bool rowsToStandardOutput = true; // a service writes its rows only where it is told
    QMap<int, QString> stationNames;  // a service's names of its stations, for MQTT
};

// What standard output carries: lines (or JSON with --json), or InfluxDB line protocol.
enum class Format { Lines, Influx };

struct ScanOptions {
    QList<int> bauds{4800, 9600, 14400, 19200};
    int first = 1;
    int last = kHighestStation;
    std::optional<int> timeoutMs; // each probe's reply time; empty: the scan's own
};

enum class Command { Read, Get, Set, Address, Watch, Scan, Check, Commission };

struct Options {
    bool json = false;
    Command command = Command::Read;
    QString station;     // "0" for --broadcast
    QList<int> stations; // watch, read --stations: empty for --station alone
    Format format = Format::Lines;
    int row = -1;                      // get and set: the parameter row
    QString value;                     // set: the value as written
    bool broadcast = false;            // set: to every sensor
    bool force = false;                // set: outside the window's range
    bool all = false;                  // read: the six registers
    std::optional<QString> newAddress; // address --set
    WatchOptions watch;
    ScanOptions scan;
    std::optional<int> timeoutMs; // --timeout: the reply time of every request
    std::optional<int> inFlight;  // --in-flight: requests at once through a Modbus TCP gateway
    std::optional<int> from;      // commission --from: the number new sensors arrive with
    bool automatic = false;       // commission --auto: the next sensor once this one is gone
    QString port, baud;           // as given; empty: as the window saved them
};

// The command line (without the program name) read into Options; or the exit status when it
// is answered here: help, version, the port table, or a usage error.
std::variant<Options, int> readCommandLine(const QStringList &arguments);

} // namespace cli
