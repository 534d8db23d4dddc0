#include "cli/commands.h"

#include "cli/sensor_client.h"
#include "link/comm_set.h"
#include "link/port_names.h"
#include "link/qt_serial_component.h"
#include "link/quit_on_signal.h"
#include "link/serial_settings.h"
#include "transactions/conversions.h"
#include "transactions/periodic_timer.h"
#include "transactions/reply_decoding.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTextStream>
#include <cmath>
#include <cstdio>
#include <unistd.h>

namespace cli {

namespace {

// The parameter rows by the names the command line uses, in register order.
const QStringList kParameterNames = {"scale", "offset", "da4", "da20", "range"};
// The registers of a full read, by name.
const QStringList kRegisterNames = {"lux", "scale", "offset", "da4", "da20", "range"};

void print(std::FILE *stream, const QString &text) {
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

int usageError(const QString &text) {
    print(stderr, QStringLiteral("rx4418k: %1 (see --help)\n").arg(text));
    return kUsage;
}

struct Line {
    QString device;
    int port = 1;
    int baud = 9600;
};

// Port and rate as the window has them saved, unless the command line says otherwise.
Line chooseLine(const QString &portOption, const QString &baudOption, QString *error) {
    const seriallink::CommSetReading saved = seriallink::readCommSet(seriallink::settingsFilePath(
        QCoreApplication::applicationDirPath(),
        QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)));
    Line line;
    if (saved.ok) {
        line.port = saved.CommNum;
        line.baud = saved.CommRate ? saved.CommRate : 9600;
    }
    if (!portOption.isEmpty()) {
        if (portOption.startsWith(QStringLiteral("COM"), Qt::CaseInsensitive)) {
            bool ok = false;
            line.port = portOption.mid(3).toInt(&ok);
            if (!ok || line.port < 1 || line.port > 255)
                *error = QStringLiteral("bad port '%1'").arg(portOption);
        } else {
            line.device = portOption;
        }
    }
    if (!baudOption.isEmpty()) {
        bool ok = false;
        line.baud = baudOption.toInt(&ok);
        if (!ok || line.baud <= 0)
            *error = QStringLiteral("bad baud rate '%1'").arg(baudOption);
    }
    return line;
}

// Opens the port as the window's port choice does: settings first, then every byte raises a
// receive event until a request sets its own threshold.
bool openLine(seriallink::QtSerialComponent &comm, const Line &line) {
    comm.setCommPort(static_cast<std::int16_t>(line.port));
    comm.setDevice(line.device);
    comm.setSettings(seriallink::SerialSettings{line.baud});
    if (!comm.setPortOpen(true))
        return false;
    comm.setRThreshold(1);
    return true;
}

class Output {
public:
    explicit Output(bool json) : m_json(json) {}
    // One result: a line "name value" per field, or one JSON object.
    void result(const QList<std::pair<QString, QString>> &fields) {
        if (m_json) {
            QJsonObject object;
            for (const auto &[name, value] : fields) {
                bool isNumber = false;
                const double number = value.toDouble(&isNumber);
                object.insert(name, isNumber ? QJsonValue(number) : QJsonValue(value));
            }
            print(stdout,
                  QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)) + u'\n');
            return;
        }
        if (fields.size() == 1) {
            print(stdout, fields.first().second + u'\n');
            return;
        }
        for (const auto &[name, value] : fields)
            print(stdout, name + u' ' + value + u'\n');
    }

private:
    bool m_json;
};

int failed(const Exchange &exchange) {
    print(stderr, QStringLiteral("rx4418k: %1\n").arg(exchange.reason));
    return exchange.refused ? kUsage : kNoGoodAnswer;
}

transactions::QueryFields query(const QString &station, int length) {
    return {station, QStringLiteral("3"), QStringLiteral("0"), QString::number(length)};
}

int readCommand(SensorClient &client, const QString &station, bool all, Output &out) {
    const Exchange exchange = client.run(
        [&](transactions::Transactions &t) { t.dataQuery(query(station, all ? 6 : 1)); });
    if (!exchange.good)
        return failed(exchange);
    if (!all) {
        out.result({{QStringLiteral("lux"), exchange.values.value(0)}});
        return kDone;
    }
    // Register 0 as the value box shows it, the rest as their parameter rows do.
    QList<std::pair<QString, QString>> fields{{kRegisterNames[0], exchange.values.value(0)}};
    for (int row = 0; row < 5; ++row) {
        const std::size_t reg = std::size_t(row) + 1;
        fields.append({kRegisterNames[row + 1],
                       reg < exchange.registers.size()
                           ? transactions::parameterText(row, exchange.registers[reg])
                           : QString()});
    }
    out.result(fields);
    return kDone;
}

// out may be null: a read-back shows nothing of its own.
int getCommand(SensorClient &client, const QString &station, int row, Output *out,
               Exchange *exchangeOut = nullptr) {
    const Exchange exchange =
        client.run([&](transactions::Transactions &t) { t.parameterRead(row, query(station, 1)); });
    if (exchangeOut)
        *exchangeOut = exchange;
    if (!exchange.good)
        return failed(exchange);
    if (out)
        out->result({{kParameterNames[row], exchange.parameters.value(row)}});
    return kDone;
}

int setCommand(SensorClient &client, const QString &station, int row, const QString &value,
               Output &out) {
    const Exchange written = client.run([&](transactions::Transactions &t) {
        t.parameterWrite(row, {value, station});
    });
    if (!written.good)
        return failed(written);
    // The read-back confirms what the sensor now holds, in the window's form of the value.
    Exchange readBack;
    const int status = getCommand(client, station, row, nullptr, &readBack);
    if (status != kDone)
        return status;
    const auto expected = transactions::parameterRegisterValue(row, value);
    const QString expectedText = transactions::parameterText(row, *expected);
    if (readBack.parameters.value(row) != expectedText) {
        print(stderr, QStringLiteral("rx4418k: wrote %1, the sensor now holds %2\n")
                          .arg(expectedText, readBack.parameters.value(row)));
        return kNoGoodAnswer;
    }
    out.result({{kParameterNames[row], expectedText}});
    return kDone;
}

int addressCommand(SensorClient &client, const QString &station, const QString &newAddress,
                   Output &out) {
    const Exchange exchange = client.run([&](transactions::Transactions &t) {
        if (newAddress.isEmpty())
            t.addressRead();
        else
            t.addressChange({station, newAddress});
    });
    if (!exchange.good)
        return failed(exchange);
    out.result({{QStringLiteral("address"), exchange.address}});
    return kDone;
}

// The outcome of one poll in a word or two, for lines, JSON and CSV.
QString outcomeWord(const Exchange &exchange) {
    using transactions::Outcome;
    switch (exchange.verdict.outcome) {
    case Outcome::Good:
        return QStringLiteral("ok");
    case Outcome::BadChecksum:
        return QStringLiteral("checksum error");
    case Outcome::OtherStation:
        return QStringLiteral("other station %1").arg(exchange.verdict.detail);
    case Outcome::OtherFunction:
        return QStringLiteral("other function");
    case Outcome::Exception:
        return QStringLiteral("exception %1").arg(exchange.verdict.detail);
    case Outcome::TooShort:
        return QStringLiteral("short reply");
    case Outcome::WrongLength:
        return QStringLiteral("wrong length");
    case Outcome::NoReply:
    case Outcome::Unanswered:
        return QStringLiteral("no reply");
    case Outcome::Unasked:
        break;
    }
    return QStringLiteral("unasked");
}

struct WatchOptions {
    int periodMs = 1000;
    long long count = 0; // 0: until a signal
    QString csv;         // a file, "-" for standard output, empty for none
};

// Cyclic polling at the window's precision (its timerfd timer); a tick that finds the last
// poll still waiting for its reply is passed over, so polls never stack.
int watchCommand(SensorClient &client, const QString &station, const WatchOptions &options,
                 bool json) {
    QFile csvFile;
    QTextStream csv;
    if (!options.csv.isEmpty()) {
        const bool opened = options.csv == u"-"
                                ? csvFile.open(stdout, QIODevice::WriteOnly)
                                : (csvFile.setFileName(options.csv),
                                   csvFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
        if (!opened) {
            print(stderr, QStringLiteral("rx4418k: cannot write %1: %2\n")
                              .arg(options.csv, csvFile.errorString()));
            return kUsage;
        }
        csv.setDevice(&csvFile);
        csv << "time,lux,outcome\n";
        csv.flush();
    }
    const bool plainLines = options.csv != u"-";
    long long polls = 0, good = 0;
    double sum = 0, lowest = 0, highest = 0;
    transactions::PeriodicTimer timer;
    const auto poll = [&] {
        if (client.busy() || (options.count && polls >= options.count))
            return;
        ++polls;
        const QDateTime sent = QDateTime::currentDateTime();
        client.start([&](transactions::Transactions &t) { t.dataQuery(query(station, 1)); },
                     [&, sent](const Exchange &exchange) {
                         const QString time =
                             sent.toOffsetFromUtc(sent.offsetFromUtc()).toString(Qt::ISODateWithMs);
                         const QString lux = exchange.good ? exchange.values.value(0) : QString();
                         if (exchange.good) {
                             const double value = lux.toDouble();
                             lowest = good ? std::min(lowest, value) : value;
                             highest = good ? std::max(highest, value) : value;
                             sum += value;
                             ++good;
                         }
                         const QString outcome = outcomeWord(exchange);
                         if (json)
                             Output(true).result({{QStringLiteral("time"), time},
                                                  {QStringLiteral("lux"), lux},
                                                  {QStringLiteral("outcome"), outcome}});
                         else if (plainLines)
                             print(stdout, QStringLiteral("%1 %2 %3\n")
                                               .arg(time, lux.isEmpty() ? QStringLiteral("-") : lux,
                                                    outcome));
                         if (csv.device()) {
                             csv << time << ',' << lux << ',' << outcome << '\n';
                             csv.flush();
                         }
                         if (options.count && polls >= options.count)
                             QCoreApplication::quit();
                     });
    };
    QObject::connect(&timer, &transactions::PeriodicTimer::timeout, &timer, poll);
    seriallink::QuitOnSignal quitOnSignal;
    timer.setInterval(options.periodMs);
    timer.start();
    poll(); // the first at once, the rest on the period
    QCoreApplication::exec();
    timer.stop();
    QString summary =
        QStringLiteral("polls %1, good %2, failed %3").arg(polls).arg(good).arg(polls - good);
    if (good)
        summary += QStringLiteral(", lux min %1 mean %2 max %3")
                       .arg(lowest)
                       .arg(sum / double(good), 0, 'f', 1)
                       .arg(highest);
    print(stderr, summary + u'\n');
    return good == polls ? kDone : kNoGoodAnswer;
}

struct ScanOptions {
    QList<int> bauds{4800, 9600, 14400, 19200};
    int first = 1;
    int last = 247;
};

// A probe waits for what the wire needs: the 8-byte request and the 7-byte reply at 10 bits
// a character, the 3.5-character silence that ends the request (1.75 ms above 19200 baud),
// and a margin for the sensor's turnaround and a USB adapter's latency.
std::chrono::milliseconds probeTime(int baud) {
    constexpr double kMarginMs = 20;
    const double wireMs = (8 + 7) * 10.0 * 1000 / baud;
    const double silenceMs = baud > 19200 ? 1.75 : 3.5 * 11 * 1000 / baud;
    return std::chrono::milliseconds(
        static_cast<long long>(std::ceil(wireMs + silenceMs + kMarginMs)));
}

class Progress {
public:
    Progress() : m_shown(::isatty(STDERR_FILENO) == 1) {}
    ~Progress() { clear(); }
    void show(int baud, int station, int first, int last) {
        if (!m_shown)
            return;
        constexpr int kWidth = 30;
        const int done = kWidth * (station - first + 1) / std::max(1, last - first + 1);
        print(stderr, QStringLiteral("\r[%1%2] %3 baud, station %4 of %5-%6 ")
                          .arg(QString(done, u'#'), QString(kWidth - done, u' '))
                          .arg(baud)
                          .arg(station)
                          .arg(first)
                          .arg(last));
    }
    void clear() {
        if (m_shown)
            print(stderr, QStringLiteral("\r\033[K"));
    }

private:
    bool m_shown;
};

// At each rate: the address read first (one sensor alone on the line answers it), then a
// one-register read at every station. The port's rate and the reply time are put back after.
int scanCommand(seriallink::QtSerialComponent &comm, SensorClient &client, int restoreBaud,
                const ScanOptions &options, bool json) {
    int found = 0;
    Progress progress;
    const auto report = [&](int baud, const QString &station, const QString &lux) {
        progress.clear();
        ++found;
        if (json)
            Output(true).result({{QStringLiteral("baud"), QString::number(baud)},
                                 {QStringLiteral("station"), station},
                                 {QStringLiteral("lux"), lux}});
        else
            print(stdout,
                  QStringLiteral("baud %1 station %2 lux %3\n").arg(baud).arg(station, lux));
    };
    for (int baud : options.bauds) {
        comm.setSettings(seriallink::SerialSettings{baud});
        client.engine().setReplyTime(probeTime(baud));
        QString alone;
        const Exchange addressed =
            client.run([](transactions::Transactions &t) { t.addressRead(); });
        if (addressed.good) {
            alone = addressed.address;
            const Exchange reading =
                client.run([&](transactions::Transactions &t) { t.dataQuery(query(alone, 1)); });
            report(baud, alone, reading.good ? reading.values.value(0) : QStringLiteral("-"));
        }
        for (int station = options.first; station <= options.last; ++station) {
            if (QString::number(station) == alone)
                continue;
            progress.show(baud, station, options.first, options.last);
            const Exchange probe = client.run([&](transactions::Transactions &t) {
                t.dataQuery(query(QString::number(station), 1));
            });
            if (probe.good)
                report(baud, QString::number(station), probe.values.value(0));
        }
    }
    progress.clear();
    comm.setSettings(seriallink::SerialSettings{restoreBaud});
    client.engine().setReplyTime(transactions::Transactions::kReplyTime);
    if (!found) {
        print(stderr, QStringLiteral("rx4418k: no sensor answered\n"));
        return kNoGoodAnswer;
    }
    return kDone;
}

std::optional<ScanOptions> scanOptions(const QString &bauds, const QString &stations) {
    ScanOptions options;
    if (!bauds.isEmpty()) {
        options.bauds.clear();
        for (const QString &text : bauds.split(u',')) {
            bool ok = false;
            const int baud = text.trimmed().toInt(&ok);
            if (!ok || baud <= 0)
                return std::nullopt;
            options.bauds << baud;
        }
    }
    if (!stations.isEmpty()) {
        bool okFirst = false, okLast = false;
        options.first = stations.section(u'-', 0, 0).toInt(&okFirst);
        options.last = stations.contains(u'-') ? stations.section(u'-', 1).toInt(&okLast)
                                               : (okLast = okFirst, options.first);
        if (!okFirst || !okLast || options.first < 1 || options.last > 247 ||
            options.first > options.last)
            return std::nullopt;
    }
    return options;
}

} // namespace

int runCommandLine(const QStringList &arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "The RX4418K illuminance sensor from the command line.\n\n"
        "Commands:\n"
        "  ports                 what COM1 to COM16 stand for\n"
        "  read [--all]          the illuminance in lux; --all: the six registers by name\n"
        "  get NAME              a parameter: scale, offset, da4, da20, range\n"
        "  set NAME VALUE        write a parameter, then read it back\n"
        "  address [--set NEW]   the address read; --set: change the address of --station\n"
        "  watch --period MS [--count N] [--csv FILE|-]\n"
        "                        poll, one line each: time, lux, outcome; Ctrl-C ends\n"
        "  scan [--bauds 4800,9600,14400,19200] [--stations 1-247]\n"
        "                        find sensors: baud, station, lux of each"));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption port(
        QStringLiteral("port"),
        QStringLiteral("COMn or a device path (default: as saved by the window)."),
        QStringLiteral("PORT"));
    const QCommandLineOption baud(QStringLiteral("baud"),
                                  QStringLiteral("Baud rate (default: as saved)."),
                                  QStringLiteral("N"));
    const QCommandLineOption station(QStringLiteral("station"),
                                     QStringLiteral("Station address (default 1)."),
                                     QStringLiteral("N"), QStringLiteral("1"));
    const QCommandLineOption json(QStringLiteral("json"),
                                  QStringLiteral("One JSON object per result."));
    const QCommandLineOption all(QStringLiteral("all"), QStringLiteral("read: all six registers."));
    const QCommandLineOption setAddress(
        QStringLiteral("set"), QStringLiteral("address: the new address."), QStringLiteral("NEW"));
    const QCommandLineOption period(QStringLiteral("period"),
                                    QStringLiteral("watch: the period, 50 to 60000 ms."),
                                    QStringLiteral("MS"));
    const QCommandLineOption count(
        QStringLiteral("count"), QStringLiteral("watch: stop after N polls."), QStringLiteral("N"));
    const QCommandLineOption csvOption(
        QStringLiteral("csv"),
        QStringLiteral("watch: also write CSV to FILE, or only CSV to - (standard output)."),
        QStringLiteral("FILE"));
    const QCommandLineOption bauds(
        QStringLiteral("bauds"), QStringLiteral("scan: the rates to try."), QStringLiteral("LIST"));
    const QCommandLineOption stations(
        QStringLiteral("stations"),
        QStringLiteral("scan: the stations to probe, as N or FIRST-LAST."),
        QStringLiteral("RANGE"));
    for (const auto &option :
         {port, baud, station, json, all, setAddress, period, count, csvOption, bauds, stations})
        parser.addOption(option);
    parser.addPositionalArgument(QStringLiteral("command"),
                                 QStringLiteral("What to do (see above)."));
    if (!parser.parse(QStringList{QStringLiteral("rx4418k")} + arguments))
        return usageError(parser.errorText());
    if (parser.isSet(QStringLiteral("help"))) {
        print(stdout, parser.helpText());
        return kDone;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        print(stdout, QStringLiteral("rx4418k %1\n").arg(QCoreApplication::applicationVersion()));
        return kDone;
    }
    const QStringList words = parser.positionalArguments();
    if (words.isEmpty())
        return usageError(QStringLiteral("no command given"));
    const QString command = words.first();
    Output out(parser.isSet(json));
    if (command == u"ports") {
        print(stdout, seriallink::portTable(seriallink::portEntries(seriallink::kNamedPorts)));
        return kDone;
    }
    const QStringList known = {"read", "get", "set", "address", "watch", "scan"};
    if (!known.contains(command))
        return usageError(QStringLiteral("unknown command '%1'").arg(command));
    const qsizetype wanted = command == u"get" ? 2 : command == u"set" ? 3 : 1;
    if (words.size() != wanted)
        return usageError(QStringLiteral("%1 takes %2 argument(s)").arg(command).arg(wanted - 1));
    int row = -1;
    if (command == u"get" || command == u"set") {
        row = int(kParameterNames.indexOf(words[1]));
        if (row < 0)
            return usageError(QStringLiteral("unknown parameter '%1'").arg(words[1]));
    }

    WatchOptions watch;
    if (command == u"watch") {
        bool ok = false;
        const double ms = parser.value(period).toDouble(&ok);
        // The window's limits for its polling period.
        if (!ok || ms < 50 || ms > 60000)
            return usageError(QStringLiteral("watch needs --period from 50 to 60000 ms"));
        watch.periodMs = int(transactions::roundHalfEven(ms));
        if (parser.isSet(count)) {
            watch.count = parser.value(count).toLongLong(&ok);
            if (!ok || watch.count < 1)
                return usageError(QStringLiteral("bad --count '%1'").arg(parser.value(count)));
        }
        watch.csv = parser.value(csvOption);
    }
    const auto scan = scanOptions(parser.value(bauds), parser.value(stations));
    if (!scan)
        return usageError(QStringLiteral("bad --bauds or --stations"));
    QString error;
    const Line line = chooseLine(parser.value(port), parser.value(baud), &error);
    if (!error.isEmpty())
        return usageError(error);
    seriallink::QtSerialComponent comm;
    if (!openLine(comm, line)) {
        print(stderr,
              QStringLiteral("rx4418k: the port did not open: %1\n").arg(comm.failureDetail()));
        return kPortNotOpen;
    }
    seriallink::LinkState state;
    state.PortReady = true;
    SensorClient client(comm, state);
    const QString stationText = parser.value(station);
    if (command == u"read")
        return readCommand(client, stationText, parser.isSet(all), out);
    if (command == u"get")
        return getCommand(client, stationText, row, &out);
    if (command == u"set")
        return setCommand(client, stationText, row, words[2], out);
    if (command == u"watch")
        return watchCommand(client, stationText, watch, parser.isSet(json));
    if (command == u"scan")
        return scanCommand(comm, client, line.baud, *scan, parser.isSet(json));
    return addressCommand(client, stationText, parser.value(setAddress), out);
}

} // namespace cli
