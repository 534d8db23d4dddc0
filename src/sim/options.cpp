/*
 * Turns the command line into Options, or into a one-line reason why it is refused. The kValued
 * table declares the options that take a value; parseOptions walks it, hands each value to apply
 * for conversion and range checks, and only then lets optionsClash compare options with one
 * another. The same table feeds the help text through describe, so an option with a value needs
 * both a table entry and a branch in apply. sensorsOnLine then works out which sensors the line
 * starts with, defaults included.
 */
#include "sim/options.h"

#include "sim/tcp_line.h"

#include <QCommandLineParser>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace sim {

namespace {

// Both bounds are accepted, and so is exponent notation: "1e3" within 0 to 65535 gives 1000. Empty
// text fails the conversion and is refused like any other bad number.
std::optional<double> number(const QString &text, double low, double high) {
    bool ok = false;
    const double value = text.toDouble(&ok);
    // NaN passes no comparison, so it must be refused by name; infinities are out of range.
    if (!ok || !std::isfinite(value) || value < low || value > high)
        return std::nullopt;
    return value;
}

// Fractions, empty text and numbers too large for long long all fail the conversion, so "9.5" is
// refused and not cut to 9.
std::optional<long long> whole(const QString &text, long long low, long long high) {
    bool ok = false;
    const long long value = text.toLongLong(&ok);
    if (!ok || value < low || value > high)
        return std::nullopt;
    return value;
}

// "STATION[:key=value,...]" with the keys turnaround (ms), lux and drop (percent), and the key
// prompt without a value.
std::optional<SensorSpec> readSensorSpec(const QString &text) {
    // One colon at most: "3:lux=5" splits into two parts, "3:lux=5:drop=1" into three and is
    // refused.
    const QStringList parts = text.split(u':');
    if (parts.size() > 2)
        return std::nullopt;
    // Station 0 is the broadcast address, which no sensor can have as its own.
    const auto station = whole(parts[0], 1, 247);
    if (!station)
        return std::nullopt;
    SensorSpec spec;
    spec.station = int(*station);
    // A bare "3" has no settings, but "3:" splits into one empty setting, which matches no key
    // below and is refused. A trailing comma fails the same way.
    const QStringList settings = parts.size() == 2 ? parts[1].split(u',') : QStringList{};
    for (const QString &setting : settings) {
        // The value is everything after the first equals sign, so "lux=1=2" gives "1=2", which is
        // no number. A key without a sign gets an empty value, refused by number.
        const QString key = setting.section(u'=', 0, 0), value = setting.section(u'=', 1);
        // Each key is taken only while its field is unset. A repeated key therefore falls through
        // to the last branch and refuses the whole spec, where a repeated command-line option
        // would let the last value win.
        if (key == u"turnaround" && !spec.turnaround) {
            const auto ms = number(value, 0, 60'000);
            if (!ms)
                return std::nullopt;
            // Kept in microseconds, since fractions of a millisecond matter on the line: 0.5
            // becomes 500. Rounding keeps a product that lands just under a whole number from
            // losing a microsecond.
            spec.turnaround = std::chrono::microseconds(std::llround(*ms * 1000));
        } else if (key == u"lux" && !spec.lux) {
            spec.lux = number(value, 0, 65535);
            if (!spec.lux)
                return std::nullopt;
        } else if (key == u"prompt" && !setting.contains(u'=') && !spec.prompt) {
            // The key stands alone: "prompt=1", and even "prompt=", contains the sign and is
            // refused.
            spec.prompt = true;
        } else if (key == u"drop" && !spec.dropPercent) {
            spec.dropPercent = number(value, 0, 100);
            if (!spec.dropPercent)
                return std::nullopt;
        } else {
            return std::nullopt;
        }
    }
    return spec;
}

// Applies one option with its value; false when the value is not acceptable.
bool apply(Options &o, const QString &name, const QString &value) {
    // Fields are written even when the value is bad, with 0 standing in for a number that did not
    // convert. That is harmless only because parseOptions discards the whole Options on false; a
    // caller that went on would get a rate or a station of 0.
    if (name == u"--device") {
        o.device = value;
        return !value.isEmpty();
    }
    // Only the form of the address is checked here. The text itself is kept, and whether the port
    // can be had shows when the line is opened.
    if (name == u"--tcp") {
        o.tcp = value;
        return listenAddress(value).has_value();
    }
    if (name == u"--modbus-tcp") {
        o.modbusTcp = value;
        return listenAddress(value).has_value();
    }
    if (name == u"--gateway-timeout") {
        const auto v = whole(value, 1, 60'000);
        o.gatewayTimeout = std::chrono::milliseconds(v.value_or(0));
        return v.has_value();
    }
    if (name == u"--baud") {
        const auto v = whole(value, 50, 4'000'000);
        o.baud = int(v.value_or(0));
        return v.has_value();
    }
    if (name == u"--address") {
        const auto v = whole(value, 1, 247);
        o.address = int(v.value_or(0));
        // The address has a default, so its value cannot tell whether the user gave one.
        // sensorsOnLine needs to know that when --control is set.
        o.addressGiven = true;
        return v.has_value();
    }
    // The one option whose repeats add up: each good spec joins the list, while the others
    // overwrite their field.
    if (name == u"--sensor") {
        const auto spec = readSensorSpec(value);
        if (spec)
            o.sensors.push_back(*spec);
        return spec.has_value();
    }
    if (name == u"--lux") {
        o.lux = number(value, 0, 65535);
        return o.lux.has_value();
    }
    if (name == u"--delay") {
        const auto v = whole(value, 0, 60'000);
        o.faults.delay = std::chrono::milliseconds(v.value_or(0));
        return v.has_value();
    }
    if (name == u"--drop" || name == u"--corrupt") {
        // One range check serves both percentages; the name picks the field that the assignment
        // below writes to.
        const auto v = number(value, 0, 100);
        (name == u"--drop" ? o.faults.dropPercent : o.faults.corruptPercent) = v.value_or(0);
        return v.has_value();
    }
    if (name == u"--control") {
        o.control = value;
        return !value.isEmpty();
    }
    if (name == u"--seed") {
        // The upper bound is the largest 32-bit unsigned value, so the narrowing below loses
        // nothing.
        const auto v = whole(value, 0, 4'294'967'295LL);
        o.faults.seed = std::uint32_t(v.value_or(0));
        o.seeded = true;
        return v.has_value();
    }
    // Reached when a table entry has no branch above; the user then sees every value of that
    // option refused as bad.
    return false;
}

// Every option with a value, in the order --help lists them, with its value name and text, and
// what it accepts, said when a value is refused.
struct ValuedOption {
    // Without the leading dashes: the parser wants it bare, and parseOptions puts "--" in front
    // for apply.
    const char *name;
    const char *value;
    const char *text;
    // Shown in brackets after a refused value, as in: bad value for --baud: '9' (50 to 4000000).
    // It repeats the limits written in apply by hand, so the two have to be changed together.
    const char *accepted;
};
constexpr ValuedOption kValued[] = {
    {"device", "PATH", "Serve on an existing serial port instead of a pseudo-terminal.",
     "a device path"},
    {"tcp", "HOST:PORT",
     "Serve over TCP on this address instead of a pseudo-terminal, as a serial gateway would "
     "(the bytes of the line, one client at a time; port 0 takes a free one). The first line of "
     "output is then tcp://HOST:PORT.",
     "HOST:PORT, HOST a numeric address, PORT 0 to 65535"},
    {"modbus-tcp", "HOST:PORT",
     "Serve Modbus TCP on this address, as a converting gateway in front of the line would: "
     "each request's unit id is the station, requests from any number of clients go on the "
     "line one at a time in the order they came, and a station that gives no good reply within "
     "--gateway-timeout gets exception 0B. The line behind it is as without it (--line times "
     "it). The first line of output is then mbtcp://HOST:PORT.",
     "HOST:PORT, HOST a numeric address, PORT 0 to 65535"},
    {"gateway-timeout", "MS",
     "On --modbus-tcp, how long the gateway waits for a station's reply (default 1000).",
     "1 to 60000"},
    {"baud", "N",
     "Line rate (default 9600): of --device, or the one the pseudo-terminal's framing and --line "
     "go by.",
     "50 to 4000000"},
    {"address", "N", "Station address, 1 to 247 (default 1).", "1 to 247"},
    {"sensor", "SPEC",
     "A sensor on the line, instead of --address; repeat it for several. SPEC is "
     "STATION[:turnaround=MS,lux=N,drop=PCT,prompt]: turnaround, on --line, from the end of a "
     "request's silence to the answer's first byte (default 0.5 ms plus --delay); lux, its own "
     "constant light; drop, the share of its answers it holds back (besides --drop); prompt, "
     "as --prompt for this sensor alone.",
     "STATION[:turnaround=MS,lux=N,drop=PCT,prompt], STATION 1 to 247, MS 0 to 60000, N 0 to "
     "65535, PCT 0 to 100, each setting once"},
    {"lux", "N", "A constant light level instead of the daylight curve.", "0 to 65535"},
    {"delay", "MS", "Wait this much longer before each answer.", "a whole number, 0 to 60000"},
    {"drop", "PCT", "Leave this share of requests unanswered.", "0 to 100"},
    {"corrupt", "PCT", "Flip one byte in this share of answers.", "0 to 100"},
    {"seed", "N", "Repeatable faults and noise.", "0 to 4294967295"},
    {"control", "FIFO",
     "On --line, sensors plugged in and out while the line runs: a named pipe made here, one "
     "command a line: 'add SPEC' (SPEC as --sensor's), 'remove STATION' (the sensor last added "
     "there). Without --sensor or --address the line starts with no sensor.",
     "a path"},
};

// Used by both parseOptions and usage, so the help lists just what the parser accepts. The options
// added here by hand take no value and are read with isSet, not through apply.
void describe(QCommandLineParser &parser) {
    parser.setApplicationDescription(QStringLiteral(
        "A virtual RX4418K illuminance sensor answering Modbus RTU.\n"
        "Without --device, --tcp or --modbus-tcp it opens a pseudo-terminal pair and prints the\n"
        "path a client opens on its first line of output. A summary of what the line carried\n"
        "goes to standard error at exit and on SIGUSR1."));
    parser.addHelpOption();
    parser.addVersionOption();
    for (const ValuedOption &option : kValued)
        parser.addOption(QCommandLineOption(QString::fromLatin1(option.name),
                                            QString::fromLatin1(option.text),
                                            QString::fromLatin1(option.value)));
    parser.addOption(QCommandLineOption(
        QStringLiteral("line"),
        QStringLiteral("Time the pseudo-terminal (or what --tcp carries) like a real half-duplex "
                       "RS-485 line at "
                       "--baud: "
                       "each byte takes its character time, answers come after the "
                       "3.5-character silence and the sensor's turnaround; every sensor hears "
                       "every frame, talking over another party is a collision, a gap of more "
                       "than 1.5 characters inside a frame discards it, a client at another "
                       "rate is noise.")));
    parser.addOption(QCommandLineOption(
        QStringLiteral("prompt"),
        QStringLiteral("On --line, every sensor frames a request by its length, as most "
                       "standard slaves do, and answers its turnaround after the request's last "
                       "byte, without waiting for the 3.5-character silence.")));
    parser.addOption(
        QCommandLineOption(QStringLiteral("log"),
                           QStringLiteral("Timestamped hex of every frame on standard error.")));
}

// QCommandLineParser's own wording, in the one-line form this program has always used.
QString parseError(const QCommandLineParser &parser) {
    // The parser gives names without dashes, so they are put back by length: "x" is shown as '-x',
    // "speed" as '--speed'. Only the first unknown name is reported.
    if (!parser.unknownOptionNames().isEmpty()) {
        const QString name = parser.unknownOptionNames().first();
        return QStringLiteral("unknown option '%1%2' (see --help)")
            .arg(name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--"), name);
    }
    // This matches Qt's own English sentence and picks the option out of it, giving "--baud needs
    // a value". Should Qt word it differently, the match fails and its text is passed on
    // unchanged.
    static const QRegularExpression missing(QStringLiteral("^Missing value after '(.*)'\\.$"));
    const QRegularExpressionMatch match = missing.match(parser.errorText());
    if (match.hasMatch())
        return match.captured(1) + QStringLiteral(" needs a value");
    return parser.errorText();
}

// Options that contradict each other: the reason, or empty when they agree.
QString optionsClash(const Options &options, const QCommandLineParser &parser) {
    // The checks run in order and the first clash found is the one reported. The parser is asked
    // about --address and --gateway-timeout because a value in Options does not show whether the
    // user gave it.
    if (!options.sensors.empty() && parser.isSet(QStringLiteral("address"))) {
        return QStringLiteral("--address and --sensor both place the sensor; give --sensor alone");
    }
    if (!options.tcp.isEmpty() && !options.device.isEmpty()) {
        return QStringLiteral("--tcp and --device both say where to serve; give one");
    }
    if (!options.modbusTcp.isEmpty() && (!options.tcp.isEmpty() || !options.device.isEmpty())) {
        return QStringLiteral("--modbus-tcp serves the line itself; give it without --tcp and "
                              "--device");
    }
    if (parser.isSet(QStringLiteral("gateway-timeout")) && options.modbusTcp.isEmpty()) {
        return QStringLiteral("--gateway-timeout needs --modbus-tcp: only the gateway waits "
                              "for the stations");
    }
    // Refused here because main opens the control pipe only on the path that builds a Bus.
    if (!options.control.isEmpty() && !options.timedLine) {
        return QStringLiteral("--control needs --line: only the timed line's bus takes sensors "
                              "while it runs");
    }
    // This also lets main open a device without passing it a timed rate.
    if (options.timedLine && !options.device.isEmpty()) {
        return QStringLiteral(
            "--line times the pseudo-terminal; a --device line keeps its own time");
    }
    return {};
}

} // namespace

std::optional<SensorSpec> sensorSpec(const QString &text) {
    return readSensorSpec(text);
}

std::optional<Options> parseOptions(const QStringList &arguments, QString *error) {
    QCommandLineParser parser;
    describe(parser);
    // The parser skips the first entry as the program's name, which main has already cut off, so
    // one is put back. Unlike process, parse neither prints nor exits: errors go back to the
    // caller, and --help is just a flag.
    if (!parser.parse(QStringList{QStringLiteral("rx4418k-sim")} + arguments)) {
        *error = parseError(parser);
        return std::nullopt;
    }
    if (!parser.positionalArguments().isEmpty()) {
        *error = QStringLiteral("unexpected argument '%1' (see --help)")
                     .arg(parser.positionalArguments().first());
        return std::nullopt;
    }
    Options options;
    options.help = parser.isSet(QStringLiteral("help"));
    options.version = parser.isSet(QStringLiteral("version"));
    options.log = parser.isSet(QStringLiteral("log"));
    options.timedLine = parser.isSet(QStringLiteral("line"));
    options.prompt = parser.isSet(QStringLiteral("prompt"));
    // Options are applied in the table's order, not the command line's. With several bad values
    // the one reported is the first in the table: an empty --device is named before a bad --baud,
    // wherever they stood.
    for (const ValuedOption &option : kValued) {
        const QString name = QString::fromLatin1(option.name);
        // A repeated option counts with its last value, as it always has.
        const QStringList values = parser.values(name);
        // Every value is checked, not just the one that counts: "--baud 9 --baud 9600" is refused
        // for the 9.
        for (const QString &value : values) {
            if (!apply(options, QStringLiteral("--") + name, value)) {
                *error = QStringLiteral("bad value for --%1: '%2' (%3)")
                             .arg(name, value, QString::fromLatin1(option.accepted));
                return std::nullopt;
            }
        }
    }
    // Has to come after the loop and the flags, since a clash can only be seen once both sides are
    // filled in.
    if (const QString clash = optionsClash(options, parser); !clash.isEmpty()) {
        *error = clash;
        return std::nullopt;
    }
    return options;
}

std::vector<SensorSpec> sensorsOnLine(const Options &options) {
    // With no sensor given, a plain start gets one at the default address, --control alone gets
    // none, and --control with --address 7 gets one at 7.
    std::vector<SensorSpec> sensors = options.sensors;
    // A bus whose sensors are plugged in while it runs starts with none unless told.
    if (sensors.empty() && (options.control.isEmpty() || options.addressGiven))
        sensors.push_back({options.address, std::nullopt, std::nullopt, std::nullopt});
    // Several sensors may share a station, and the stable sort keeps those in the order given:
    // stations 5, 2, 5 become 2, 5, 5 with the first 5 still ahead of the second.
    std::stable_sort(sensors.begin(), sensors.end(), [](const SensorSpec &a, const SensorSpec &b) {
        return a.station < b.station;
    });
    return sensors;
}

// Builds a parser just for its help text, so it works without any arguments having been parsed.
QString usage() {
    QCommandLineParser parser;
    describe(parser);
    return parser.helpText();
}

} // namespace sim
