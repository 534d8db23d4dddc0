/*
 * Turns the command line into an Options for the command to run with, or into an exit status when
 * the answer or refusal has already been printed. One table of options feeds both the parser and
 * the search for negative numbers; readCommandLine parses once, then passes the parser through a
 * chain of readers. A reader in the chain returns nullopt to go on, or a status that ends it. The
 * order matters: the command is settled first because later readers judge options by it, and
 * watch's CSV target is read before the output format is checked against it.
 */
#include "cli/options.h"

#include "cli/first_line.h"

#include "cli/change_journal.h"
#include "cli/negative_values.h"
#include "cli/output.h"
#include "cli/stations.h"
#include "forms/conversions.h"
#include "language/language.h"
#include "link/port_names.h"
#include "records/regular_file.h"
#include "survey/station_list.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <algorithm>
#include <cmath>

namespace cli {

namespace {

// Only marked for translation here and translated in declareOptions, since this constant is set up
// before a translator can be installed. The English text is the key of its translation, so an
// edited text stays English until the translation files follow.
const char *const kDescription = QT_TRANSLATE_NOOP(
    "cli", "The RX4418K illuminance sensor from the command line.\n\n"
           "Commands:\n"
           "  ports                 what COM1 to COM16 stand for\n"
           "  read [--all]          the illuminance in lux; --all: the six registers by name;\n"
           "                        --stations 1,5,7: of each station, one line each\n"
           "  get NAME              a parameter: scale, offset, da4, da20, range\n"
           "  set NAME VALUE        write a parameter, then read it back; the ranges are\n"
           "                        scale 0.2 to 6.0, offset 1 to 1000, da4 650 to 800,\n"
           "                        da20 3000 to 4095, range 500 to 65535 (--force: any value)\n"
           "  address [--set NEW]   the address read; --set: change the address of --station\n"
           "  watch [--period MS] [--count N] [--csv FILE|-] [--stations 1,5,7-9]\n"
           "                        poll, one line each: time, lux, outcome (with --stations:\n"
           "                        time, station, lux, outcome); Ctrl-C ends; the summary of\n"
           "                        each station on standard error; --format influx,\n"
           "                        --mqtt URL, --csv FILE --rotate hourly|daily\n"
           "  scan [--bauds 4800,9600,14400,19200] [--stations 1-247]\n"
           "                        find sensors: baud, station, lux of each; a probe waits\n"
           "                        100 ms for its reply (--timeout MS: longer; through\n"
           "                        mbtcp:// the whole reply time)\n"
           "  check --stations 1-21 every station answers, none is answered by two sensors,\n"
           "                        and which others answer; status 1 when one is missing\n"
           "                        or doubled\n"
           "  commission --stations 2-21 [--from N] [--auto]\n"
           "                        number new sensors one by one: each connected alone gets\n"
           "                        the next number, is checked there and journaled\n"
           "  journal               every parameter write and address change, newest first\n"
           "  serve CONFIG          poll the line of a configuration file as a service, with\n"
           "                        its outputs (CSV, MQTT, Prometheus /metrics); see man rx4418k");

// One option of the command line. declareOptions and takesValue both go through these rows, so a
// new row is parsed, listed in the help and known to take a value or not; a reader must still
// fetch it.
struct OptionRow {
    const char *name;
    const char *description;
    const char *valueName; // null for a switch
    // Null for no default: the parser then gives an empty string for an option left out. Only
    // station has one, so readStation gets "1" without asking whether the option was set.
    const char *byDefault;
};

// In the order --help lists them.
const OptionRow kOptions[] = {
    {"port",
     QT_TRANSLATE_NOOP("cli",
                       "COMn, a device path, tcp://HOST:PORT for a gateway (RTU over TCP) or "
                       "mbtcp://HOST[:PORT][/UNIT] for a Modbus TCP gateway (default: "
                       "as saved by the window)."),
     "PORT", nullptr},
    {"baud",
     QT_TRANSLATE_NOOP("cli", "Baud rate: 1200, 2400, 4800, 9600, 14400, 19200, 38400, 57600 or "
                              "115200 (default: as saved)."),
     "N", nullptr},
    {"station", QT_TRANSLATE_NOOP("cli", "Station address, 1 to 247 (default 1)."), "N", "1"},
    {"broadcast",
     QT_TRANSLATE_NOOP("cli", "set: write to every sensor on the line (station 0); none answers."),
     nullptr, nullptr},
    {"force", QT_TRANSLATE_NOOP("cli", "set: write a value outside its range."), nullptr, nullptr},
    {"timeout",
     QT_TRANSLATE_NOOP("cli",
                       "The reply time: how long a request waits for its whole reply, 10 "
                       "to 60000 ms (default 1000; scan: 100 a probe, but through mbtcp:// 1000)."),
     "MS", nullptr},
    {"in-flight",
     QT_TRANSLATE_NOOP(
         "cli",
         "watch, read and scan through mbtcp://: requests to different stations "
         "(--stations, scan's) sent at once, 1 to 16 (default 1). Only for a gateway known to "
         "queue them: many take one at a time and drop or refuse the others; one "
         "serial line behind it gains little from more than a few."),
     "N", nullptr},
    {"json", QT_TRANSLATE_NOOP("cli", "One JSON object per result or error."), nullptr, nullptr},
    {"all", QT_TRANSLATE_NOOP("cli", "read: all six registers."), nullptr, nullptr},
    {"set", QT_TRANSLATE_NOOP("cli", "address: the new address."), "NEW", nullptr},
    {"from",
     QT_TRANSLATE_NOOP("cli", "commission: the station new sensors arrive with (default: found "
                              "by the address read)."),
     "N", nullptr},
    {"auto",
     QT_TRANSLATE_NOOP("cli", "commission: the next sensor as soon as this one is unplugged, "
                              "without Enter."),
     nullptr, nullptr},
    {"period", QT_TRANSLATE_NOOP("cli", "watch: the period, 50 to 60000 ms (default 1000)."), "MS",
     nullptr},
    {"count",
     QT_TRANSLATE_NOOP("cli", "watch: stop after N periods (each polls every station once)."), "N",
     nullptr},
    {"csv",
     QT_TRANSLATE_NOOP("cli", "watch: also write CSV to FILE, or only CSV to - (standard output)."),
     "FILE", nullptr},
    {"bauds", QT_TRANSLATE_NOOP("cli", "scan: the rates to try."), "LIST", nullptr},
    {"stations",
     QT_TRANSLATE_NOOP(
         "cli",
         "watch, read: the stations to poll in turn, as a list such as 1,5,7-9; scan: the stations "
         "to probe, as N or FIRST-LAST."),
     "LIST", nullptr},
    {"format",
     QT_TRANSLATE_NOOP("cli",
                       "watch, read: influx writes InfluxDB line protocol to standard output."),
     "FORMAT", nullptr},
    {"mqtt",
     QT_TRANSLATE_NOOP(
         "cli", "watch: also publish each reading to mqtt://HOST[:PORT]/TOPIC-PREFIX (QoS 1)."),
     "URL", nullptr},
    {"mqtt-user", QT_TRANSLATE_NOOP("cli", "watch: the user name for the broker."), "NAME",
     nullptr},
    {"mqtt-password-file",
     QT_TRANSLATE_NOOP(
         "cli",
         "watch: a file whose first line is the broker's password (else RX4418K_MQTT_PASSWORD)."),
     "FILE", nullptr},
    {"mqtt-queue",
     QT_TRANSLATE_NOOP(
         "cli",
         "watch: readings kept while the broker is away, 1 to 1000000 (default 10000); beyond, the "
         "oldest are dropped and counted."),
     "N", nullptr},
    {"rotate",
     QT_TRANSLATE_NOOP("cli",
                       "watch: with --csv FILE, a new file each hour or day: hourly or daily."),
     "WHEN", nullptr},
    {"language",
     QT_TRANSLATE_NOOP("cli", "The language of the messages: en or zh (default: by the locale; "
                              "English)."),
     "LANGUAGE", nullptr},
};

// A word's position here is cast to Command in readCommand, so the order must be that of the
// enumerators; a command added in the middle of one must go to the same place in the other and in
// kUsageLines. ports and journal are not listed because readCommand answers them before it looks
// here.
const QStringList kCommands = {"read",  "get",  "set",   "address",
                               "watch", "scan", "check", "commission"};
// Each command's usage line, in the order of kCommands, for a command given too few or too
// many words.
const char *const kUsageLines[] = {
    QT_TRANSLATE_NOOP("cli", "usage: rx4418k [options] read [--all]"),
    QT_TRANSLATE_NOOP("cli", "usage: rx4418k [options] get NAME, NAME one of %1"),
    QT_TRANSLATE_NOOP("cli", "usage: rx4418k [options] set NAME VALUE, NAME one of %1"),
    QT_TRANSLATE_NOOP("cli", "usage: rx4418k [options] address [--set NEW]"),
    QT_TRANSLATE_NOOP("cli", "usage: rx4418k [options] watch [--period MS] [--count N]"),
    QT_TRANSLATE_NOOP("cli",
                      "usage: rx4418k [options] scan [--bauds LIST] [--stations FIRST-LAST]"),
    QT_TRANSLATE_NOOP("cli", "usage: rx4418k [options] check --stations LIST"),
    QT_TRANSLATE_NOOP("cli", "usage: rx4418k [options] commission --stations LIST [--from N] "
                             "[--auto]"),
};

// "--port" and the other options whose value is the next argument.
bool takesValue(const QString &argument) {
    // Only the exact name matches. In "--count -3" the -3 is left alone, so that readWatch sees
    // and refuses it; swapped, it would reach readWatch as a placeholder, because only positional
    // words are restored. "--count=-3" holds its own value and needs no help. A switch gives
    // false, so in "set offset --force -5" the -5 is still protected as a word.
    return std::any_of(std::begin(kOptions), std::end(kOptions), [&](const OptionRow &row) {
        return row.valueName && argument == QStringLiteral("--") + QLatin1String(row.name);
    });
}

// Fills the parser from kOptions and must run before parse, which reports an undeclared option as
// an error. Help and version are only declared here; readCommand answers them.
void declareOptions(QCommandLineParser &parser) {
    parser.setApplicationDescription(QCoreApplication::translate("cli", kDescription));
    parser.addHelpOption();
    parser.addVersionOption();
    for (const OptionRow &row : kOptions) {
        QCommandLineOption option(QString::fromLatin1(row.name),
                                  QCoreApplication::translate("cli", row.description));
        // A value name is what makes the parser expect a value; without one the option is a
        // switch.
        if (row.valueName)
            option.setValueName(QString::fromLatin1(row.valueName));
        // A default is returned by value() but leaves isSet() false. readStation depends on that
        // to tell a typed --station from the default when --broadcast is given.
        if (row.byDefault)
            option.setDefaultValue(QString::fromLatin1(row.byDefault));
        parser.addOption(option);
    }
    // This serves the help text only: the parser collects the positional words whatever is
    // declared, and readCommand counts them.
    parser.addPositionalArgument(QStringLiteral("command"),
                                 QCoreApplication::translate("cli", "What to do (see above)."));
}

// Help, version, the port table and the command words: the status when answered here.
std::optional<int> readCommand(const QCommandLineParser &parser, const QStringList &words,
                               Options &options, Output &out) {
    // Help and version come before the words are looked at, so both work without a command.
    if (parser.isSet(QStringLiteral("help"))) {
        out.data(parser.helpText());
        return out.finished(kDone);
    }
    if (parser.isSet(QStringLiteral("version"))) {
        out.data(QStringLiteral("rx4418k %1\n").arg(QCoreApplication::applicationVersion()));
        return out.finished(kDone);
    }
    if (words.isEmpty())
        return out.usage(QCoreApplication::translate("cli", "no command given"));
    const QString command = words.first();
    // ports ends here, before the options of the chain are checked, and needs no line to a sensor.
    if (command == u"ports") {
        out.data(seriallink::portTable(seriallink::portEntries(seriallink::kNamedPorts)));
        return out.finished(kDone);
    }
    if (command == u"journal") {
        if (words.size() != 1)
            return out.usage(QCoreApplication::translate("cli", "journal takes no argument"));
        return journalCommand(out);
    }
    if (!kCommands.contains(command))
        return out.usage(QCoreApplication::translate("cli", "unknown command '%1'").arg(command));
    // The index in kCommands becomes the enumerator, which is safe from -1 because an unknown word
    // was refused just above.
    options.command = Command(kCommands.indexOf(command));
    // The count includes the command word itself: get NAME is 2, set NAME VALUE is 3, the others
    // are 1. So "set offset" has 2 words where 3 are wanted and gets the usage line.
    const qsizetype wanted = command == u"get" ? 2 : command == u"set" ? 3 : 1;
    const QString names = kParameterNames.join(QStringLiteral(", "));
    if (words.size() != wanted) {
        QString usage = QCoreApplication::translate("cli", kUsageLines[int(options.command)]);
        // Only the lines of get and set have a place for the parameter names, and QString::arg
        // warns at run time when there is no place to fill.
        if (usage.contains(u"%1"))
            usage = usage.arg(names);
        return out.usage(usage);
    }
    if (wanted > 1) {
        // The row found here is the index into the parameter tables that one_shot.cpp uses, and
        // the register is row + 1: row 1 is read from register 2. An unknown name gives -1 and
        // must not get past this check.
        options.row = int(kParameterNames.indexOf(words[1]));
        if (options.row < 0)
            return out.usage(QCoreApplication::translate("cli", "unknown parameter '%1': one of %2")
                                 .arg(words[1], names));
    }
    // Empty for every command but set, since value() gives an empty string past the end. The text
    // stays as typed: setCommand checks its range and form.
    options.value = words.value(2);
    return std::nullopt;
}

// Station 0 reaches every sensor and none answers: only a write, and only when asked so.
// The options only some commands take: given to another, they would be passed over without a
// word (set --stations 5 would write to station 1), so they are refused.
struct CommandOption {
    // Without the dashes, as the parser knows it; the refusal adds them.
    const char *name;
    QList<Command> commands;
    // Shown in the refusal as written, untranslated, so it has to be kept in step with the list of
    // commands beside it by hand.
    const char *commandsText;
};
// An option not in this table gets past refuseOptionsOfOtherCommands with any command. --format
// and --broadcast are checked against the command by readStationsAndFormat and readStation
// instead; --port, --baud and --timeout are open to all commands.
const CommandOption kCommandOptions[] = {
    {"stations",
     {Command::Watch, Command::Read, Command::Scan, Command::Check, Command::Commission},
     "watch, read, scan, check and commission"},
    {"from", {Command::Commission}, "commission"},
    {"auto", {Command::Commission}, "commission"},
    {"all", {Command::Read}, "read"},
    {"set", {Command::Address}, "address"},
    {"force", {Command::Set}, "set"},
    {"bauds", {Command::Scan}, "scan"},
    {"in-flight", {Command::Watch, Command::Read, Command::Scan}, "watch, read and scan"},
    {"period", {Command::Watch}, "watch"},
    {"count", {Command::Watch}, "watch"},
    {"csv", {Command::Watch}, "watch"},
    {"rotate", {Command::Watch}, "watch"},
    {"mqtt", {Command::Watch}, "watch"},
    {"mqtt-user", {Command::Watch}, "watch"},
    {"mqtt-password-file", {Command::Watch}, "watch"},
    {"mqtt-queue", {Command::Watch}, "watch"},
};

std::optional<int> refuseOptionsOfOtherCommands(const QCommandLineParser &parser, Command command,
                                                Output &out) {
    // Stops at the first misplaced option in the order of the table, not of the command line: "get
    // scale --count 5 --all" is refused for --all, "--all goes with read".
    for (const CommandOption &option : kCommandOptions)
        if (parser.isSet(QLatin1String(option.name)) && !option.commands.contains(command))
            return out.usage(
                QCoreApplication::translate("cli", "--%1 goes with %2")
                    .arg(QLatin1String(option.name), QLatin1String(option.commandsText)));
    return std::nullopt;
}

// Leaves options.station as plain decimal digits, "0" for a broadcast and otherwise 1 to
// kHighestStation. The commands convert it with toInt and narrow it to a byte without another
// check. Needs options.command to be set.
std::optional<int> readStation(const QCommandLineParser &parser, Options &options, Output &out) {
    options.broadcast = parser.isSet(QStringLiteral("broadcast"));
    const QString station = parser.value(QStringLiteral("station"));
    if (options.broadcast) {
        if (options.command != Command::Set)
            return out.usage(QCoreApplication::translate("cli", "--broadcast goes only with set"));
        // isSet is true only for a typed --station, so the default of 1 does not clash with
        // --broadcast.
        if (parser.isSet(QStringLiteral("station")))
            return out.usage(
                QCoreApplication::translate("cli", "--broadcast and --station exclude each other"));
        options.station = QStringLiteral("0");
    } else if (const auto number = wholeNumberIn(station, 1, kHighestStation)) {
        // Written back from the number, so that " 07" becomes "7" and the text has one form from
        // here on.
        options.station = QString::number(*number);
    } else {
        return out.usage(QCoreApplication::translate(
                             "cli", "bad --station '%1': 1 to %2 (every sensor: --broadcast)")
                             .arg(station)
                             .arg(kHighestStation));
    }
    return std::nullopt;
}

// The password from its file (its first line) or the environment, never from the arguments.
std::optional<int> readMqttPassword(const QCommandLineParser &parser, MqttTarget &target,
                                    Output &out) {
    // A named file wins and the environment is not consulted then, not even when the file cannot
    // be read: that is a refusal. Without either, the password stays as mqttTarget left it.
    const QString file = parser.value(QStringLiteral("mqtt-password-file"));
    if (!file.isEmpty()) {
        constexpr qint64 kLongest = 4096;
        const FirstLine read = firstLineOf(file, kLongest);
        if (!read.unreadable.isEmpty())
            return out.usage(
                QCoreApplication::translate("cli", "cannot read --mqtt-password-file %1: %2")
                    .arg(file, read.unreadable));
        if (read.tooLong)
            return out.usage(QCoreApplication::translate(
                                 "cli", "--mqtt-password-file %1 is longer than %2 bytes: it holds "
                                        "the password on its first line")
                                 .arg(file)
                                 .arg(kLongest));
        target.password = read.line;
    } else if (qEnvironmentVariableIsSet(kMqttPasswordVariable.constData())) {
        target.password = qEnvironmentVariable(kMqttPasswordVariable.constData());
    }
    return std::nullopt;
}

// Called at the end of readWatch, so for watch alone. The target is built up in a local and stored
// in watch.mqtt after the last check; without --mqtt nothing is stored, and the options that
// belong to it are refused instead of ignored.
std::optional<int> readMqtt(const QCommandLineParser &parser, WatchOptions &watch, Output &out) {
    const QStringList mqttOptions = {"mqtt-user", "mqtt-password-file", "mqtt-queue"};
    if (!parser.isSet(QStringLiteral("mqtt"))) {
        for (const QString &name : mqttOptions)
            if (parser.isSet(name))
                return out.usage(
                    QCoreApplication::translate("cli", "--%1 goes with --mqtt").arg(name));
        return std::nullopt;
    }
    QString why;
    // mqttTarget judges the URL and puts its reason into why, which becomes the refusal.
    auto target = mqttTarget(parser.value(QStringLiteral("mqtt")), &why);
    if (!target)
        return out.usage(why);
    if (parser.isSet(QStringLiteral("mqtt-user")))
        target->user = parser.value(QStringLiteral("mqtt-user"));
    if (const auto status = readMqttPassword(parser, *target, out))
        return status;
    // Runs after both sources of the password. One from the environment counts too, so with the
    // variable set a plain --mqtt is refused until a user is named: MQTT 3.1.1 allows no password
    // without a user name.
    if (target->password && target->user.isEmpty())
        return out.usage(
            QCoreApplication::translate("cli", "a password for the broker needs --mqtt-user"));
    if (parser.isSet(QStringLiteral("mqtt-queue"))) {
        const auto limit = wholeNumberIn(parser.value(QStringLiteral("mqtt-queue")), 1, 1000000);
        if (!limit)
            return out.usage(
                QCoreApplication::translate("cli", "--mqtt-queue must be 1 to 1000000"));
        target->queueLimit = *limit;
    }
    watch.mqtt = target;
    return std::nullopt;
}

// Reads watch's own options; one that is left out keeps the value WatchOptions starts with.
// Options that contradict each other are refused here, before a port is chosen or a file opened.
std::optional<int> readWatch(const QCommandLineParser &parser, WatchOptions &watch, Output &out) {
    if (parser.isSet(QStringLiteral("period"))) {
        bool ok = false;
        const double ms = parser.value(QStringLiteral("period")).toDouble(&ok);
        // The window's limits for its polling period; NaN passes no comparison.
        if (!ok || !std::isfinite(ms) || !(ms >= 50 && ms <= 60000))
            return out.usage(QCoreApplication::translate("cli", "--period must be 50 to 60000 ms"));
        // A fraction is accepted and rounded after the limits are checked: 99.6 becomes 100. The
        // limits are whole numbers, so rounding cannot carry a value past them.
        watch.periodMs = int(forms::roundHalfEven(ms));
    }
    if (parser.isSet(QStringLiteral("count"))) {
        bool ok = false;
        const QString count = parser.value(QStringLiteral("count"));
        watch.count = count.toLongLong(&ok);
        // 0 and negative counts are refused, as is text that is no whole number or overflows 64
        // bits.
        if (!ok || watch.count < 1)
            return out.usage(QCoreApplication::translate("cli", "bad --count '%1'").arg(count));
    }
    // Empty when --csv was not given, "-" for standard output, otherwise a file name. The checks
    // below and in readStationsAndFormat tell these three apart.
    watch.csv = parser.value(QStringLiteral("csv"));
    if (watch.csv == u"-" && out.json())
        return out.usage(
            QCoreApplication::translate("cli", "--json and --csv - both want standard output"));
    if (parser.isSet(QStringLiteral("rotate"))) {
        const QString when = parser.value(QStringLiteral("rotate"));
        if (when != u"hourly" && when != u"daily")
            return out.usage(QCoreApplication::translate("cli", "--rotate is hourly or daily"));
        // Rotation starts new files, so it needs a file name: neither a missing --csv nor standard
        // output will do.
        if (watch.csv.isEmpty() || watch.csv == u"-")
            return out.usage(QCoreApplication::translate("cli", "--rotate goes with --csv FILE"));
        watch.rotate = when == u"hourly" ? Rotation::Hourly : Rotation::Daily;
    }
    return readMqtt(parser, watch, out);
}

// watch and read take a list of stations, and the line protocol in place of lines.
std::optional<int> readStationsAndFormat(const QCommandLineParser &parser, Options &options,
                                         Output &out) {
    // Both the format and, further down, the list of stations depend on this, so options.command
    // must already be set.
    const bool polls = options.command == Command::Watch || options.command == Command::Read;
    if (parser.isSet(QStringLiteral("format"))) {
        const QString format = parser.value(QStringLiteral("format"));
        if (!polls)
            return out.usage(
                QCoreApplication::translate("cli", "--format goes with watch and read"));
        // "lines" is accepted too and leaves the format as it was, which lets a script name the
        // default.
        if (format == u"influx")
            options.format = Format::Influx;
        else if (format != u"lines")
            return out.usage(QCoreApplication::translate("cli", "--format is lines or influx"));
        // watch.csv is filled by readWatch, which therefore runs before this. Influx lines, JSON
        // and CSV to "-" would all go to standard output and mix there.
        if (options.format == Format::Influx &&
            (options.json || options.watch.csv == u"-" || parser.isSet(QStringLiteral("all"))))
            return out.usage(QCoreApplication::translate(
                "cli", "--format influx goes with neither --json, --csv - nor --all"));
    }
    // scan is left out although it has --stations as well: it takes one run such as 1-247, which
    // scanOptions reads.
    const bool lists =
        polls || options.command == Command::Check || options.command == Command::Commission;
    if (options.command == Command::Check && !parser.isSet(QStringLiteral("stations")))
        return out.usage(QCoreApplication::translate(
            "cli", "check needs --stations: the stations the line should have, such as 1-21"));
    if (options.command == Command::Commission && !parser.isSet(QStringLiteral("stations")))
        return out.usage(QCoreApplication::translate(
            "cli", "commission needs --stations: the numbers to give, in order, such as 2-21"));
    // Past this point --stations was given to a command that takes a list. For watch and read it
    // is optional, and options.station stands without it.
    if (!lists || !parser.isSet(QStringLiteral("stations")))
        return std::nullopt;
    if (parser.isSet(QStringLiteral("station")))
        return out.usage(
            QCoreApplication::translate("cli", "--station and --stations exclude each other"));
    if (parser.isSet(QStringLiteral("all")))
        return out.usage(QCoreApplication::translate("cli", "--all reads one station"));
    const auto stations =
        survey::readStationList(parser.value(QStringLiteral("stations")), 1, kHighestStation);
    if (!stations)
        return out.usage(QCoreApplication::translate(
                             "cli", "bad --stations '%1': a list such as 1,5,7-9 of 1 to %2")
                             .arg(parser.value(QStringLiteral("stations")))
                             .arg(kHighestStation));
    // The list is kept for all four commands; the test below narrows it for commission alone. With
    // --stations 30-40 check goes ahead, while commission is refused because 36 to 40 are past
    // kHighestAddress.
    options.stations = *stations;
    // The address change takes 1 to 35.
    if (options.command == Command::Commission &&
        std::any_of(stations->begin(), stations->end(),
                    [](int station) { return station > kHighestAddress; }))
        return out.usage(QCoreApplication::translate(
                             "cli", "commission gives the numbers 1 to %1, as the address "
                                    "change takes them")
                             .arg(kHighestAddress));
    return std::nullopt;
}

// A slow line or a gateway needs a longer reply time; a whole number of milliseconds.
std::optional<int> readTimeout(const QCommandLineParser &parser, Options &options, Output &out) {
    // Not given leaves timeoutMs empty, which is different from a number: scan waits 100 ms where
    // other commands wait 1000, so no single default can be filled in here.
    if (!parser.isSet(QStringLiteral("timeout")))
        return std::nullopt;
    options.timeoutMs = wholeNumberIn(parser.value(QStringLiteral("timeout")), kShortestTimeoutMs,
                                      kLongestTimeoutMs);
    if (!options.timeoutMs)
        return out.usage(
            QCoreApplication::translate("cli", "--timeout must be a whole number of ms, %1 to %2")
                .arg(kShortestTimeoutMs)
                .arg(kLongestTimeoutMs));
    return std::nullopt;
}

// How many requests go out at once through a gateway that queues; whether the port is one is
// known once the port is chosen.
std::optional<int> readInFlight(const QCommandLineParser &parser, Options &options, Output &out) {
    if (!parser.isSet(QStringLiteral("in-flight")))
        return std::nullopt;
    // Empty both for a bad number and for an option not given, but the second case has already
    // returned, so empty below means bad.
    options.inFlight = wholeNumberIn(parser.value(QStringLiteral("in-flight")), 1, kMostInFlight);
    if (!options.inFlight)
        return out.usage(
            QCoreApplication::translate("cli", "--in-flight must be a whole number, 1 to %1")
                .arg(kMostInFlight));
    return std::nullopt;
}

// Each rate once, in the order given. Scan takes one run of stations; none given: all of them.
std::optional<ScanOptions> scanOptions(const QString &bauds,
                                       const std::optional<QString> &stations) {
    // Starts from the rates and stations that ScanOptions holds by default; a part that is not
    // given stays at those.
    ScanOptions options;
    if (!bauds.isEmpty()) {
        // The given rates replace the default ones instead of adding to them.
        options.bauds.clear();
        // One bad entry refuses the whole list. An empty one is bad too, so "9600,,4800" and a
        // trailing comma are refused; "9600,4800,9600" gives 9600, 4800.
        for (const QString &text : bauds.split(u',')) {
            const auto baud = lineRate(text);
            if (!baud)
                return std::nullopt;
            if (!options.bauds.contains(*baud))
                options.bauds << *baud;
        }
    }
    if (stations) {
        const auto range = survey::readStationRange(*stations, 1, kHighestStation);
        if (!range)
            return std::nullopt;
        options.first = range->first;
        options.last = range->last;
    }
    return options;
}

} // namespace

// A decimal whole number with both limits included, or nullopt. Spaces around it are dropped. With
// 1 to 247, " 12 " gives 12, while "", "12.5", "0" and "248" give nullopt; a number too large for
// int fails in toInt. The readers tell "bad" from "not given" before they call, since nullopt here
// always means bad.
std::optional<int> wholeNumberIn(const QString &text, int first, int last) {
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok || value < first || value > last)
        return std::nullopt;
    return value;
}

// The rate must be one of kLineRates, not just lie between the lowest and highest: 10000 passes
// the range and is refused by the search.
std::optional<int> lineRate(const QString &text) {
    const auto rate = wholeNumberIn(text, kLowestRate, kHighestRate);
    if (!rate ||
        std::find(std::begin(kLineRates), std::end(kLineRates), *rate) == std::end(kLineRates))
        return std::nullopt;
    return rate;
}

// Made from the same table lineRate searches, so the refusal of a bad rate lists exactly the rates
// that are accepted.
QString lineRateList() {
    QStringList rates;
    for (const int rate : kLineRates)
        rates << QString::number(rate);
    return rates.join(QStringLiteral(", "));
}

// Takes the arguments without the program name and gives either the Options or the status to exit
// with; with a status the message has already gone out through Output. Nothing is opened or sent
// to a sensor here.
std::variant<Options, int> readCommandLine(const QStringList &arguments) {
    QCommandLineParser parser;
    declareOptions(parser);
    QStringList negatives;
    // parse, unlike process, neither prints nor ends the program on an error, --help or --version,
    // so these can go through Output. It skips its first entry as the program name, which is why
    // one is put in front.
    const bool parsed = parser.parse(QStringList{QStringLiteral("rx4418k")} +
                                     protectNegatives(arguments, takesValue, &negatives));
    Options options;
    // An error in the options themselves still answers in JSON when that was asked.
    options.json = parsed ? parser.isSet(QStringLiteral("json"))
                          : arguments.contains(QStringLiteral("--json"));
    // Can only be made once it is known whether JSON was asked for, and it must exist before the
    // first refusal.
    Output out(options.json);
    if (!parsed)
        return out.usage(parser.errorText());
    // Only the positional words get their negatives back. Option values never lost theirs, thanks
    // to takesValue.
    const QStringList words = restoreNegatives(parser.positionalArguments(), negatives);
    // Must come first: it sets options.command, which the readers after it test.
    if (const auto status = readCommand(parser, words, options, out))
        return *status;
    // Before the options are read, so that a misplaced one is named as such and not refused for
    // its value.
    if (const auto status = refuseOptionsOfOtherCommands(parser, options.command, out))
        return *status;
    if (const auto status = readStation(parser, options, out))
        return *status;
    if (options.command == Command::Watch)
        if (const auto status = readWatch(parser, options.watch, out))
            return *status;
    if (const auto status = readStationsAndFormat(parser, options, out))
        return *status;
    if (const auto status = readTimeout(parser, options, out))
        return *status;
    if (const auto status = readInFlight(parser, options, out))
        return *status;
    // Only checks the name given; the check on isSet keeps an option left out from being refused.
    if (const QString refused = language::refusal(parser.value(QStringLiteral("language")));
        parser.isSet(QStringLiteral("language")) && !refused.isEmpty())
        return out.usage(QStringLiteral("--language: ") + refused);
    // For the other commands --stations is a list that readStationsAndFormat has read. A list such
    // as 1,5,7 is no single run, so passing it to scanOptions would refuse a valid watch.
    const bool scanStations =
        options.command == Command::Scan && parser.isSet(QStringLiteral("stations"));
    // Runs for every command, but --bauds has been refused for all except scan, so the others just
    // get the defaults.
    const auto scan =
        scanOptions(parser.value(QStringLiteral("bauds")),
                    scanStations ? std::optional<QString>(parser.value(QStringLiteral("stations")))
                                 : std::nullopt);
    if (!scan)
        return out.usage(
            QCoreApplication::translate("cli", "bad --bauds (each one of %1) or --stations (1-247)")
                .arg(lineRateList()));
    options.scan = *scan;
    // After the assignment above, which replaces the whole of options.scan and would wipe out a
    // reply time set earlier.
    options.scan.timeoutMs = options.timeoutMs;
    if (parser.isSet(QStringLiteral("from"))) {
        // As in readInFlight, empty after this means a bad number, since the option is known to be
        // set.
        options.from = wholeNumberIn(parser.value(QStringLiteral("from")), 1, kHighestStation);
        if (!options.from)
            return out.usage(QCoreApplication::translate("cli", "--from is a station, 1 to %1")
                                 .arg(kHighestStation));
    }
    options.automatic = parser.isSet(QStringLiteral("auto"));
    options.force = parser.isSet(QStringLiteral("force"));
    options.all = parser.isSet(QStringLiteral("all"));
    // Kept as typed and not checked here: addressCommand passes it to forms::addressChange, which
    // may refuse it. Left unset, address only reads.
    if (parser.isSet(QStringLiteral("set")))
        options.newAddress = parser.value(QStringLiteral("set"));
    // Port and rate go on as typed, and empty when not given. They are not checked here, so a bad
    // --baud is not refused by this function.
    options.port = parser.value(QStringLiteral("port"));
    options.baud = parser.value(QStringLiteral("baud"));
    return options;
}

} // namespace cli
