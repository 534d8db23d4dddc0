#include "cli/commands.h"

#include "cli/sensor_client.h"
#include "codec/frame.h"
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
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTextStream>
#include <QTimer>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#endif

namespace cli {

namespace {

// The parameter rows by the names the command line uses, in register order.
const QStringList kParameterNames = {"scale", "offset", "da4", "da20", "range"};
// The registers of a full read, by name.
const QStringList kRegisterNames = {"lux", "scale", "offset", "da4", "da20", "range"};

// The values the window's red hints allow for each parameter row; a script's typo outside
// them would zero a sensor's readings.
struct ValueRange {
    double lowest, highest;
    const char *text;
};
const ValueRange kParameterRanges[] = {{0.2, 6.0, "0.2 to 6.0"},
                                       {1, 1000, "1 to 1000"},
                                       {650, 800, "650 to 800"},
                                       {3000, 4095, "3000 to 4095"},
                                       {500, 65535, "500 to 65535"}};

constexpr int kLowestRate = 1200;
constexpr int kHighestRate = 115200;
constexpr int kHighestStation = 247;
constexpr int kHighestPort = 255;
constexpr int kDefaultRate = 9600;
constexpr int kDefaultPeriodMs = 1000;

// Writes and flushes; false (errno says why) when the text did not all get out.
bool print(std::FILE *stream, const QString &text) {
    const QByteArray bytes = text.toLocal8Bit();
    const bool written = std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stream) ==
                         std::size_t(bytes.size());
    return std::fflush(stream) == 0 && written;
}

QString systemReason() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

class Output {
public:
    explicit Output(bool json) : m_json(json) {}
    bool json() const { return m_json; }

    // One result: a line "name value" per field, or one JSON object. False when standard
    // output refused it; the reason is kept for the error.
    bool result(const QList<std::pair<QString, QString>> &fields) {
        if (m_json) {
            QJsonObject object;
            for (const auto &[name, value] : fields) {
                bool isNumber = false;
                const double number = value.toDouble(&isNumber);
                object.insert(name, isNumber ? QJsonValue(number) : QJsonValue(value));
            }
            return data(QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)) +
                        u'\n');
        }
        if (fields.size() == 1)
            return data(fields.first().second + u'\n');
        QString lines;
        for (const auto &[name, value] : fields)
            lines += name + u' ' + value + u'\n';
        return data(lines);
    }

    // Text for standard output as it is; false when it did not get out.
    bool data(const QString &text) {
        if (print(stdout, text))
            return true;
        if (m_writeFailure.isEmpty())
            m_writeFailure = systemReason();
        return false;
    }
    QString writeFailure() const { return m_writeFailure; }

    // One error: a line on standard error and, with --json, one object on standard output.
    int error(int status, const QString &text, const QString &hint = {}) {
        print(stderr, QStringLiteral("rx4418k: %1%2\n").arg(text, hint));
        if (m_json) {
            const QJsonObject object{{QStringLiteral("error"), text},
                                     {QStringLiteral("status"), status}};
            print(stdout,
                  QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)) + u'\n');
        }
        return status;
    }
    int usage(const QString &text) { return error(kUsage, text, QStringLiteral(" (see --help)")); }
    // The status of a command whose results went out, or the error of the write that failed.
    int finished(int status) {
        if (m_writeFailure.isEmpty())
            return status;
        return error(kOutputFailed,
                     QStringLiteral("cannot write standard output: %1").arg(m_writeFailure));
    }

private:
    bool m_json;
    QString m_writeFailure;
};

int failed(const Exchange &exchange, Output &out) {
    const int status = exchange.refused      ? kUsage
                       : exchange.portGone() ? kPortNotOpen
                                             : kNoGoodAnswer;
    return out.error(status, exchange.reason);
}

// A whole number from first to last; empty otherwise (NaN, 1.5, 300 for a station).
std::optional<int> wholeNumberIn(const QString &text, int first, int last) {
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok || value < first || value > last)
        return std::nullopt;
    return value;
}

struct Line {
    QString device; // a path given on the command line, else the port number's device
    int port = 0;
    int baud = kDefaultRate;
    QString name() const {
        return device.isEmpty() ? seriallink::portName(qint16(port)) : device;
    }
};

// What is wrong with the saved settings for this use; empty when nothing is.
struct SavedLine {
    bool exists = false;
    std::optional<int> port, baud;
    QString problem;
    QString path;
};

SavedLine readSavedLine() {
    SavedLine saved;
    saved.path = seriallink::settingsFilePath(
        QCoreApplication::applicationDirPath(),
        QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation));
    const QFileInfo file(saved.path);
    saved.exists = file.exists() || file.isSymLink();
    if (!saved.exists)
        return saved;
    const seriallink::CommSetReading reading = seriallink::readCommSet(saved.path);
    if (!reading.ok) {
        saved.problem = reading.problem;
        return saved;
    }
    if (reading.CommNum < 1 || reading.CommNum > kHighestPort)
        saved.problem =
            QStringLiteral("port %1 is not COM1 to COM%2").arg(reading.CommNum).arg(kHighestPort);
    else
        saved.port = reading.CommNum;
    // A saved rate of 0 stands for the default rate, as in the window.
    const int rate = reading.CommRate ? reading.CommRate : kDefaultRate;
    if (rate < kLowestRate || rate > kHighestRate)
        saved.problem = QStringLiteral("rate %1 is not %2 to %3 baud")
                            .arg(reading.CommRate)
                            .arg(kLowestRate)
                            .arg(kHighestRate);
    else
        saved.baud = rate;
    return saved;
}

const QString kHowToChoose =
    QStringLiteral("choose one with --port COMn|PATH, or save one in the window");

// Port and rate as the window has them saved, unless the command line says otherwise. A saved
// file that is wrong is told once, with what is used instead; without a port to use, the
// status is a usage error.
std::optional<Line> chooseLine(const QString &portOption, const QString &baudOption, Output &out,
                               int *status) {
    Line line;
    const auto refuse = [&](const QString &text) {
        *status = out.usage(text);
        return std::nullopt;
    };
    if (portOption.startsWith(QStringLiteral("COM"), Qt::CaseInsensitive)) {
        const auto port = wholeNumberIn(portOption.mid(3), 1, kHighestPort);
        if (!port)
            return refuse(QStringLiteral("bad port '%1'").arg(portOption));
        line.port = *port;
    } else {
        line.device = portOption;
    }
    if (!baudOption.isEmpty()) {
        const auto baud = wholeNumberIn(baudOption, kLowestRate, kHighestRate);
        if (!baud)
            return refuse(QStringLiteral("bad baud rate '%1': %2 to %3")
                              .arg(baudOption)
                              .arg(kLowestRate)
                              .arg(kHighestRate));
        line.baud = *baud;
    }
    if (!portOption.isEmpty() && !baudOption.isEmpty())
        return line; // nothing saved is used
    const SavedLine saved = readSavedLine();
    if (portOption.isEmpty()) {
        if (!saved.port) {
            *status = out.error(
                kUsage, saved.exists ? QStringLiteral("%1: %2; no port to use: %3")
                                           .arg(saved.path, saved.problem, kHowToChoose)
                                     : QStringLiteral("no port saved: %1").arg(kHowToChoose));
            return std::nullopt;
        }
        line.port = *saved.port;
    }
    if (baudOption.isEmpty())
        line.baud = saved.baud.value_or(kDefaultRate);
    if (!saved.problem.isEmpty())
        print(stderr, QStringLiteral("rx4418k: %1: %2; using %3 at %4 baud\n")
                          .arg(saved.path, saved.problem, line.name())
                          .arg(line.baud));
    return line;
}

// Opens the port as the window's port choice does: settings first, then every byte raises a
// receive event until a request sets its own threshold.
bool openLine(seriallink::QtSerialComponent &comm, const Line &line) {
    if (line.port)
        comm.setCommPort(static_cast<std::int16_t>(line.port));
    comm.setDevice(line.device);
    comm.setSettings(seriallink::SerialSettings{line.baud});
    if (!comm.setPortOpen(true))
        return false;
    comm.setRThreshold(1);
    return true;
}

transactions::QueryFields query(const QString &station, int length) {
    return {station, QStringLiteral("3"), QStringLiteral("0"), QString::number(length)};
}

int readCommand(SensorClient &client, const QString &station, bool all, Output &out) {
    const Exchange exchange = client.run(
        [&](transactions::Transactions &t) { t.dataQuery(query(station, all ? 6 : 1)); });
    if (!exchange.good)
        return failed(exchange, out);
    if (!all) {
        out.result({{QStringLiteral("lux"), exchange.values.value(0)}});
        return out.finished(kDone);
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
    return out.finished(kDone);
}

int getCommand(SensorClient &client, const QString &station, int row, Output &out) {
    const Exchange exchange =
        client.run([&](transactions::Transactions &t) { t.parameterRead(row, query(station, 1)); });
    if (!exchange.good)
        return failed(exchange, out);
    out.result({{kParameterNames[row], exchange.parameters.value(row)}});
    return out.finished(kDone);
}

struct SetOptions {
    int row = 0;
    QString value;
    bool broadcast = false;
    bool force = false;
    int baud = kDefaultRate;
};

// Every sensor needs time to carry a broadcast out before the line carries anything else (the
// turnaround delay of Modbus); the frame goes onto the wire first. Waits in the event loop.
void waitForTurnaround(int baud) {
    constexpr int kTurnaroundMs = 100;
    const int wireMs = int(std::ceil(codec::kRequestLength * 10 * 1000.0 / baud));
    QEventLoop loop;
    QTimer::singleShot(kTurnaroundMs + wireMs, &loop, &QEventLoop::quit);
    loop.exec();
}

// Empty when the value may be written: inside the window's range, or forced. A value that is
// not a number at all is left to the engine's own refusal.
QString outOfRange(const SetOptions &set) {
    const auto number = transactions::readsAsNumber(set.value);
    const ValueRange &range = kParameterRanges[set.row];
    if (set.force || !number || (*number >= range.lowest && *number <= range.highest))
        return {};
    return QStringLiteral("%1 must be %2 (--force writes %3 anyway)")
        .arg(kParameterNames[set.row], QLatin1String(range.text), set.value);
}

int setCommand(SensorClient &client, const QString &station, const SetOptions &set, Output &out) {
    const QString refusal = outOfRange(set);
    if (!refusal.isEmpty())
        return out.usage(refusal);
    const auto write = [&](transactions::Transactions &t) {
        t.parameterWrite(set.row, {set.value, station});
    };
    const Exchange written = set.broadcast ? client.send(write) : client.run(write);
    if (!written.good)
        return failed(written, out);
    // What was written, in the window's form of the value.
    const auto registerValue = transactions::parameterRegisterValue(set.row, set.value);
    const QString writtenText = transactions::parameterText(set.row, *registerValue);
    const QString name = kParameterNames[set.row];
    if (set.broadcast) {
        waitForTurnaround(set.baud);
        out.result(
            {{name, writtenText},
             {QStringLiteral("sent"), QStringLiteral("to every sensor, no reply expected")}});
        return out.finished(kDone);
    }
    // The read-back confirms what the sensor now holds.
    const Exchange readBack = client.run(
        [&](transactions::Transactions &t) { t.parameterRead(set.row, query(station, 1)); });
    if (!readBack.good)
        return out.error(kNoGoodAnswer, QStringLiteral("wrote %1 %2, but the read-back failed: %3")
                                            .arg(name, writtenText, readBack.reason));
    if (readBack.parameters.value(set.row) != writtenText)
        return out.error(kNoGoodAnswer, QStringLiteral("wrote %1, the sensor now holds %2")
                                            .arg(writtenText, readBack.parameters.value(set.row)));
    out.result({{name, writtenText}});
    return out.finished(kDone);
}

int addressCommand(SensorClient &client, const QString &station,
                   const std::optional<QString> &newAddress, Output &out) {
    const Exchange exchange = client.run([&](transactions::Transactions &t) {
        if (newAddress)
            t.addressChange({station, *newAddress});
        else
            t.addressRead();
    });
    if (!exchange.good)
        return failed(exchange, out);
    out.result({{QStringLiteral("address"), exchange.address}});
    return out.finished(kDone);
}

// The outcome of one poll in a word or two, for lines, JSON and CSV.
QString outcomeWord(const Exchange &exchange) {
    using transactions::Outcome;
    if (exchange.refused)
        return QStringLiteral("refused");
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
    case Outcome::WrongByteCount:
        return QStringLiteral("wrong byte count %1").arg(exchange.verdict.detail);
    case Outcome::EchoMismatch:
        return QStringLiteral("wrong echo");
    case Outcome::OtherAddress:
        return QStringLiteral("other address %1").arg(exchange.verdict.detail);
    case Outcome::NoReply:
    case Outcome::Unanswered:
        return QStringLiteral("no reply");
    case Outcome::PortNotOpen:
        return QStringLiteral("port not open");
    case Outcome::PortLost:
        return QStringLiteral("port lost");
    case Outcome::Unasked:
        break;
    }
    return QStringLiteral("unasked");
}

struct WatchOptions {
    int periodMs = kDefaultPeriodMs;
    long long count = 0; // 0: until a signal
    QString csv;         // a file, "-" for standard output, empty for none
};

// Opened without blocking, so that a named pipe nobody reads fails at once instead of holding
// the first poll back; the writes after it wait as usual.
bool openCsv(QFile &file, const QString &path, QString *why) {
    if (path == u"-") {
        file.open(stdout, QIODevice::WriteOnly);
        return true;
    }
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) {
        *why = errno == ENXIO ? QStringLiteral("a named pipe that nobody reads") : systemReason();
        return false;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle))
        return true;
    ::close(fd);
#else
    file.setFileName(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return true;
#endif
    *why = file.errorString();
    return false;
}

// The rows of one watch: printed lines or JSON objects, and CSV; stops at the first row a
// destination refuses.
class WatchRows {
public:
    WatchRows(Output &out, const WatchOptions &options) : m_out(out), m_options(options) {}

    int open() {
        if (m_options.csv.isEmpty())
            return kDone;
        QString why;
        if (!openCsv(m_file, m_options.csv, &why))
            return m_out.error(kUsage,
                               QStringLiteral("cannot write %1: %2").arg(m_options.csv, why));
        m_csv.setDevice(&m_file);
        return writeCsv(QStringLiteral("time,lux,outcome\n")) ? kDone : writeFailed();
    }

    // False once a row did not get out whole.
    bool add(const QString &time, const QString &lux, const QString &outcome) {
        bool written = true;
        if (m_out.json())
            written = m_out.result({{QStringLiteral("time"), time},
                                    {QStringLiteral("lux"), lux},
                                    {QStringLiteral("outcome"), outcome}});
        else if (m_options.csv != u"-")
            written =
                m_out.data(QStringLiteral("%1 %2 %3\n")
                               .arg(time, lux.isEmpty() ? QStringLiteral("-") : lux, outcome));
        if (written && m_csv.device())
            written = writeCsv(time + u',' + lux + u',' + outcome + u'\n');
        if (written)
            ++m_rows;
        return written;
    }

    // The error of the destination that refused a row, with how many rows it took whole.
    int writeFailed() {
        const bool csvFailed = m_csv.device() && m_csv.status() != QTextStream::Ok;
        const QString where =
            csvFailed && m_options.csv != u"-" ? m_options.csv : QStringLiteral("standard output");
        const QString why = csvFailed ? m_file.errorString() : m_out.writeFailure();
        return m_out.error(
            kOutputFailed,
            QStringLiteral("cannot write %1: %2; %3 rows written").arg(where, why).arg(m_rows));
    }

private:
    bool writeCsv(const QString &text) {
        m_csv << text;
        m_csv.flush();
        return m_csv.status() == QTextStream::Ok && m_file.error() == QFileDevice::NoError;
    }

    Output &m_out;
    const WatchOptions &m_options;
    QFile m_file;
    QTextStream m_csv;
    long long m_rows = 0;
};

struct WatchTally {
    long long polls = 0, good = 0;
    double sum = 0, lowest = 0, highest = 0;

    void addGood(double value) {
        lowest = good ? std::min(lowest, value) : value;
        highest = good ? std::max(highest, value) : value;
        sum += value;
        ++good;
    }
    QString summary() const {
        QString text =
            QStringLiteral("polls %1, good %2, failed %3").arg(polls).arg(good).arg(polls - good);
        if (good)
            text += QStringLiteral(", lux min %1 mean %2 max %3")
                        .arg(lowest)
                        .arg(sum / double(good), 0, 'f', 1)
                        .arg(highest);
        return text;
    }
};

// Cyclic polling at the window's precision (its timerfd timer); a tick that finds the last
// poll still waiting for its reply is passed over, so polls never stack. A row that cannot be
// written, or a port that is gone, ends it.
int watchCommand(SensorClient &client, const QString &station, const WatchOptions &options,
                 Output &out) {
    WatchRows rows(out, options);
    if (const int status = rows.open(); status != kDone)
        return status;
    WatchTally tally;
    int status = kDone;
    const auto stop = [&](int why) {
        status = why;
        QCoreApplication::quit();
    };
    transactions::PeriodicTimer timer;
    const auto poll = [&] {
        if (client.busy() || status != kDone || (options.count && tally.polls >= options.count))
            return;
        ++tally.polls;
        const QDateTime sent = QDateTime::currentDateTime();
        client.start([&](transactions::Transactions &t) { t.dataQuery(query(station, 1)); },
                     [&, sent](const Exchange &exchange) {
                         const QString time =
                             sent.toOffsetFromUtc(sent.offsetFromUtc()).toString(Qt::ISODateWithMs);
                         const QString lux = exchange.good ? exchange.values.value(0) : QString();
                         if (exchange.good)
                             tally.addGood(lux.toDouble());
                         if (!rows.add(time, lux, outcomeWord(exchange)))
                             stop(rows.writeFailed());
                         else if (exchange.portGone())
                             stop(out.error(kPortNotOpen, exchange.reason));
                         else if (options.count && tally.polls >= options.count)
                             QCoreApplication::quit();
                     });
    };
    QObject::connect(&timer, &transactions::PeriodicTimer::timeout, &timer, poll);
    seriallink::QuitOnSignal quitOnSignal;
    timer.setInterval(options.periodMs);
    timer.start();
    // The first at once, the rest on the period; from inside the event loop, so that a poll
    // that ends at once can end the loop too.
    QTimer::singleShot(0, &timer, poll);
    QCoreApplication::exec();
    timer.stop();
    print(stderr, tally.summary() + u'\n');
    if (status != kDone)
        return status;
    return tally.good == tally.polls ? kDone : kNoGoodAnswer;
}

struct ScanOptions {
    QList<int> bauds{4800, 9600, 14400, 19200};
    int first = 1;
    int last = kHighestStation;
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

// What a scan stopped at the rate with this index and this station did not reach.
QString notProbed(const ScanOptions &options, qsizetype rateIndex, int station) {
    QStringList left;
    for (qsizetype i = rateIndex; i < options.bauds.size(); ++i) {
        const int from = i == rateIndex ? station : options.first;
        left << QStringLiteral("%1 baud stations %2-%3")
                    .arg(options.bauds[i])
                    .arg(from)
                    .arg(options.last);
    }
    return left.join(QStringLiteral(", "));
}

// At each rate: the address read first (one sensor alone on the line answers it), then a
// one-register read at every station. The port's rate and the reply time are put back after.
// A port that goes away stops the scan, which says what it did not probe.
int scanCommand(seriallink::QtSerialComponent &comm, SensorClient &client, int restoreBaud,
                const ScanOptions &options, Output &out) {
    int found = 0;
    Progress progress;
    const auto report = [&](int baud, const QString &station, const QString &lux) {
        progress.clear();
        ++found;
        if (out.json())
            out.result({{QStringLiteral("baud"), QString::number(baud)},
                        {QStringLiteral("station"), station},
                        {QStringLiteral("lux"), lux}});
        else
            out.data(QStringLiteral("baud %1 station %2 lux %3\n").arg(baud).arg(station, lux));
    };
    const auto portGone = [&](const Exchange &exchange, qsizetype rateIndex, int station) {
        progress.clear();
        return out.error(kPortNotOpen,
                         QStringLiteral("%1; not probed: %2")
                             .arg(exchange.reason, notProbed(options, rateIndex, station)));
    };
    for (qsizetype r = 0; r < options.bauds.size(); ++r) {
        const int baud = options.bauds[r];
        comm.setSettings(seriallink::SerialSettings{baud});
        client.engine().setReplyTime(probeTime(baud));
        QString alone;
        const Exchange addressed =
            client.run([](transactions::Transactions &t) { t.addressRead(); });
        if (addressed.portGone())
            return portGone(addressed, r, options.first);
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
            if (probe.portGone())
                return portGone(probe, r, station);
            if (probe.good)
                report(baud, QString::number(station), probe.values.value(0));
        }
    }
    progress.clear();
    comm.setSettings(seriallink::SerialSettings{restoreBaud});
    client.engine().setReplyTime(transactions::Transactions::kReplyTime);
    if (!found)
        return out.finished(out.error(kNoGoodAnswer, QStringLiteral("no sensor answered")));
    return out.finished(kDone);
}

// Each rate once, in the order given.
std::optional<ScanOptions> scanOptions(const QString &bauds, const QString &stations) {
    ScanOptions options;
    if (!bauds.isEmpty()) {
        options.bauds.clear();
        for (const QString &text : bauds.split(u',')) {
            const auto baud = wholeNumberIn(text, kLowestRate, kHighestRate);
            if (!baud)
                return std::nullopt;
            if (!options.bauds.contains(*baud))
                options.bauds << *baud;
        }
    }
    if (!stations.isEmpty()) {
        const auto first = wholeNumberIn(stations.section(u'-', 0, 0), 1, kHighestStation);
        const auto last = stations.contains(u'-')
                              ? wholeNumberIn(stations.section(u'-', 1), 1, kHighestStation)
                              : first;
        if (!first || !last || *first > *last)
            return std::nullopt;
        options.first = *first;
        options.last = *last;
    }
    return options;
}

// The options that take a value, as they are written before it.
const QStringList kValueOptions = {"--port",  "--baud", "--station", "--set",     "--period",
                                   "--count", "--csv",  "--bauds",   "--stations"};

bool looksNegative(const QString &argument) {
    return argument.size() > 1 && argument[0] == u'-' &&
           (argument[1].isDigit() || (argument[1] == u'.' && argument.size() > 2));
}

// A negative number in place of a word ("set offset -5") is a value, not an option: it is
// handed to the parser in a form no option has, and taken back after.
QStringList protectNegatives(const QStringList &arguments, QStringList *negatives) {
    QStringList protectedArguments;
    bool optionsEnded = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        optionsEnded = optionsEnded || argument == u"--";
        const bool isValue = i > 0 && kValueOptions.contains(arguments[i - 1]);
        if (!optionsEnded && !isValue && looksNegative(argument)) {
            protectedArguments << QStringLiteral("\x01%1").arg(negatives->size());
            *negatives << argument;
        } else {
            protectedArguments << argument;
        }
    }
    return protectedArguments;
}

QStringList restoreNegatives(QStringList words, const QStringList &negatives) {
    for (QString &word : words) {
        if (word.startsWith(u'\x01'))
            word = negatives.value(word.mid(1).toInt());
    }
    return words;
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
        "  set NAME VALUE        write a parameter, then read it back; the ranges are\n"
        "                        scale 0.2 to 6.0, offset 1 to 1000, da4 650 to 800,\n"
        "                        da20 3000 to 4095, range 500 to 65535 (--force: any value)\n"
        "  address [--set NEW]   the address read; --set: change the address of --station\n"
        "  watch [--period MS] [--count N] [--csv FILE|-]\n"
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
                                  QStringLiteral("Baud rate, 1200 to 115200 (default: as saved)."),
                                  QStringLiteral("N"));
    const QCommandLineOption station(QStringLiteral("station"),
                                     QStringLiteral("Station address, 1 to 247 (default 1)."),
                                     QStringLiteral("N"), QStringLiteral("1"));
    const QCommandLineOption broadcast(
        QStringLiteral("broadcast"),
        QStringLiteral("set: write to every sensor on the line (station 0); none answers."));
    const QCommandLineOption force(QStringLiteral("force"),
                                   QStringLiteral("set: write a value outside its range."));
    const QCommandLineOption json(QStringLiteral("json"),
                                  QStringLiteral("One JSON object per result or error."));
    const QCommandLineOption all(QStringLiteral("all"), QStringLiteral("read: all six registers."));
    const QCommandLineOption setAddress(
        QStringLiteral("set"), QStringLiteral("address: the new address."), QStringLiteral("NEW"));
    const QCommandLineOption period(
        QStringLiteral("period"),
        QStringLiteral("watch: the period, 50 to 60000 ms (default 1000)."), QStringLiteral("MS"));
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
    for (const auto &option : {port, baud, station, broadcast, force, json, all, setAddress, period,
                               count, csvOption, bauds, stations})
        parser.addOption(option);
    parser.addPositionalArgument(QStringLiteral("command"),
                                 QStringLiteral("What to do (see above)."));
    QStringList negatives;
    const bool parsed = parser.parse(QStringList{QStringLiteral("rx4418k")} +
                                     protectNegatives(arguments, &negatives));
    // An error in the options themselves still answers in JSON when that was asked.
    Output out(parsed ? parser.isSet(json) : arguments.contains(QStringLiteral("--json")));
    if (!parsed)
        return out.usage(parser.errorText());
    if (parser.isSet(QStringLiteral("help"))) {
        out.data(parser.helpText());
        return out.finished(kDone);
    }
    if (parser.isSet(QStringLiteral("version"))) {
        out.data(QStringLiteral("rx4418k %1\n").arg(QCoreApplication::applicationVersion()));
        return out.finished(kDone);
    }
    const QStringList words = restoreNegatives(parser.positionalArguments(), negatives);
    if (words.isEmpty())
        return out.usage(QStringLiteral("no command given"));
    const QString command = words.first();
    if (command == u"ports") {
        out.data(seriallink::portTable(seriallink::portEntries(seriallink::kNamedPorts)));
        return out.finished(kDone);
    }
    const QStringList known = {"read", "get", "set", "address", "watch", "scan"};
    if (!known.contains(command))
        return out.usage(QStringLiteral("unknown command '%1'").arg(command));
    const qsizetype wanted = command == u"get" ? 2 : command == u"set" ? 3 : 1;
    if (words.size() != wanted)
        return out.usage(QStringLiteral("%1 takes %2 argument(s)").arg(command).arg(wanted - 1));
    int row = -1;
    if (command == u"get" || command == u"set") {
        row = int(kParameterNames.indexOf(words[1]));
        if (row < 0)
            return out.usage(QStringLiteral("unknown parameter '%1'").arg(words[1]));
    }

    // Station 0 reaches every sensor and none answers: only a write, and only when asked so.
    QString stationText = QStringLiteral("0");
    if (parser.isSet(broadcast)) {
        if (command != u"set")
            return out.usage(QStringLiteral("--broadcast goes only with set"));
        if (parser.isSet(station))
            return out.usage(QStringLiteral("--broadcast and --station exclude each other"));
    } else if (const auto number = wholeNumberIn(parser.value(station), 1, kHighestStation)) {
        stationText = QString::number(*number);
    } else {
        return out.usage(QStringLiteral("bad --station '%1': 1 to %2 (every sensor: --broadcast)")
                             .arg(parser.value(station))
                             .arg(kHighestStation));
    }

    WatchOptions watch;
    if (command == u"watch") {
        if (parser.isSet(period)) {
            bool ok = false;
            const double ms = parser.value(period).toDouble(&ok);
            // The window's limits for its polling period; NaN passes no comparison.
            if (!ok || !std::isfinite(ms) || !(ms >= 50 && ms <= 60000))
                return out.usage(QStringLiteral("--period must be 50 to 60000 ms"));
            watch.periodMs = int(transactions::roundHalfEven(ms));
        }
        if (parser.isSet(count)) {
            bool ok = false;
            watch.count = parser.value(count).toLongLong(&ok);
            if (!ok || watch.count < 1)
                return out.usage(QStringLiteral("bad --count '%1'").arg(parser.value(count)));
        }
        watch.csv = parser.value(csvOption);
        if (watch.csv == u"-" && out.json())
            return out.usage(QStringLiteral("--json and --csv - both want standard output"));
    }
    const auto scan = scanOptions(parser.value(bauds), parser.value(stations));
    if (!scan)
        return out.usage(QStringLiteral("bad --bauds (1200 to 115200 each) or --stations (1-247)"));
    int status = kDone;
    const auto line = chooseLine(parser.value(port), parser.value(baud), out, &status);
    if (!line)
        return status;
    seriallink::QtSerialComponent comm;
    if (!openLine(comm, *line))
        return out.error(kPortNotOpen,
                         QStringLiteral("the port did not open: %1").arg(comm.failureDetail()));
    seriallink::LinkState state;
    state.PortReady = true;
    SensorClient client(comm, state);
    if (command == u"read")
        return readCommand(client, stationText, parser.isSet(all), out);
    if (command == u"get")
        return getCommand(client, stationText, row, out);
    if (command == u"set")
        return setCommand(client, stationText,
                          {row, words[2], parser.isSet(broadcast), parser.isSet(force), line->baud},
                          out);
    if (command == u"watch")
        return watchCommand(client, stationText, watch, out);
    if (command == u"scan")
        return scanCommand(comm, client, line->baud, *scan, out);
    const std::optional<QString> newAddress =
        parser.isSet(setAddress) ? std::optional(parser.value(setAddress)) : std::nullopt;
    return addressCommand(client, stationText, newAddress, out);
}

} // namespace cli
