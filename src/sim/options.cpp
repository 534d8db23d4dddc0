#include "sim/options.h"

#include <cmath>

namespace sim {

namespace {

std::optional<double> number(const QString &text, double low, double high) {
    bool ok = false;
    const double value = text.toDouble(&ok);
    // NaN passes no comparison, so it must be refused by name; infinities are out of range.
    if (!ok || !std::isfinite(value) || value < low || value > high)
        return std::nullopt;
    return value;
}

std::optional<long long> whole(const QString &text, long long low, long long high) {
    bool ok = false;
    const long long value = text.toLongLong(&ok);
    if (!ok || value < low || value > high)
        return std::nullopt;
    return value;
}

// Applies one option with its value; false when the value is not acceptable.
bool apply(Options &o, const QString &name, const QString &value) {
    if (name == u"--device") {
        o.device = value;
        return !value.isEmpty();
    }
    if (name == u"--baud") {
        const auto v = whole(value, 50, 4'000'000);
        o.baud = int(v.value_or(0));
        return v.has_value();
    }
    if (name == u"--address") {
        const auto v = whole(value, 1, 247);
        o.address = int(v.value_or(0));
        return v.has_value();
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
        const auto v = number(value, 0, 100);
        (name == u"--drop" ? o.faults.dropPercent : o.faults.corruptPercent) = v.value_or(0);
        return v.has_value();
    }
    if (name == u"--seed") {
        const auto v = whole(value, 0, 4'294'967'295LL);
        o.faults.seed = std::uint32_t(v.value_or(0));
        o.seeded = true;
        return v.has_value();
    }
    return false;
}

const QStringList kValued = {"--device", "--baud", "--address", "--lux",
                             "--delay",  "--drop", "--corrupt", "--seed"};

} // namespace

std::optional<Options> parseOptions(const QStringList &arguments, QString *error) {
    Options options;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        if (argument == u"--log") {
            options.log = true;
        } else if (argument == u"--line") {
            options.timedLine = true;
        } else if (argument == u"--help" || argument == u"-h") {
            options.help = true;
        } else if (kValued.contains(argument)) {
            if (i + 1 >= arguments.size()) {
                *error = argument + QStringLiteral(" needs a value");
                return std::nullopt;
            }
            const QString &value = arguments[++i];
            if (!apply(options, argument, value)) {
                *error = QStringLiteral("bad value for %1: '%2'").arg(argument, value);
                return std::nullopt;
            }
        } else {
            *error = QStringLiteral("unknown option '%1' (see --help)").arg(argument);
            return std::nullopt;
        }
    }
    if (options.timedLine && !options.device.isEmpty()) {
        *error =
            QStringLiteral("--line times the pseudo-terminal; a --device line keeps its own time");
        return std::nullopt;
    }
    return options;
}

QString usage() {
    return QStringLiteral(
        "usage: rx4418k-sim [options]\n"
        "A virtual RX4418K illuminance sensor answering Modbus RTU.\n"
        "Without --device it opens a pseudo-terminal pair and prints the path a client\n"
        "opens on its first line of output.\n"
        "  --device PATH   serve on an existing serial port instead\n"
        "  --baud N        line rate (default 9600): of --device, or the one the\n"
        "                  pseudo-terminal's framing and --line go by\n"
        "  --line          time the pseudo-terminal like a real line at --baud: each byte\n"
        "                  takes its character time, answers come after the 3.5-character\n"
        "                  silence and a 0.5 ms turnaround\n"
        "  --address N     station address, 1 to 247 (default 1)\n"
        "  --lux N         constant light level instead of the daylight curve\n"
        "  --delay MS      wait this much longer before each answer\n"
        "  --drop PCT      leave this share of requests unanswered\n"
        "  --corrupt PCT   flip one byte in this share of answers\n"
        "  --seed N        repeatable faults and noise\n"
        "  --log           timestamped hex of every frame on standard error\n");
}

} // namespace sim
