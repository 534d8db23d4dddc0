// Measures the tool on the wire: the round trip of a data query through the real window and
// QSerialPort against the virtual sensor, the same reads by libmodbus, a long polling run,
// and the line's own limit. Prints one table.
#include "gateway.h"
#include "harness.h"
#include "influx_server.h"
#include "instruction_count.h"
#include "link/qt_serial_component.h"
#include "operator_install.h"
#include "program_run.h"
#include "sim_process.h"
#include "window/journal_window.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrlQuery>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <tuple>
#include <unistd.h>
#include <vector>

#ifdef HAVE_LIBMODBUS
#include <modbus.h>
#endif

using Clock = std::chrono::steady_clock;
using testsupport::Harness;
using testsupport::SimProcess;

namespace {

const int kQueries = qEnvironmentVariableIntValue("BENCH_QUERIES") > 0
                         ? qEnvironmentVariableIntValue("BENCH_QUERIES")
                         : 2000;
constexpr int kReplyBytes = 7;                        // one register
constexpr int kTimedQueries = 200;                    // on the timed line, 16 ms of wire each
constexpr std::chrono::milliseconds kReplyWait{2000}; // twice the tool's own reply time
constexpr int kWarmUpQueries = 50;                    // left out: they warm the caches

struct Spread {
    double median = 0, p99 = 0, max = 0, mean = 0, stddev = 0;
    std::size_t count = 0;
};

Spread spreadOf(std::vector<double> samples) {
    Spread s;
    if (samples.empty())
        return s;
    std::sort(samples.begin(), samples.end());
    s.count = samples.size();
    s.median = samples[samples.size() / 2];
    s.p99 = samples[std::min(samples.size() - 1, samples.size() * 99 / 100)];
    s.max = samples.back();
    for (double v : samples)
        s.mean += v / double(samples.size());
    for (double v : samples)
        s.stddev += (v - s.mean) * (v - s.mean) / double(samples.size());
    s.stddev = std::sqrt(s.stddev);
    return s;
}

double micros(Clock::duration d) {
    return std::chrono::duration<double, std::micro>(d).count();
}

long residentKiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// CPU seconds of a thread so far: the scheduler's nanoseconds from its schedstat, or the clock
// ticks of its stat where that is missing (10 ms steps: too coarse for a short run); -1 when
// unreadable.
double taskCpuSeconds(const QString &task) {
    QFile schedstat(task + QStringLiteral("/schedstat"));
    if (schedstat.open(QIODevice::ReadOnly)) {
        bool ok = false;
        const double ns = schedstat.readAll().split(' ').value(0).toDouble(&ok);
        if (ok)
            return ns / 1e9;
    }
    QFile stat(task + QStringLiteral("/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    // The command name in parentheses may hold blanks; the fields after it are plain.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    const double ticks = double(sysconf(_SC_CLK_TCK));
    return (fields[11].toDouble() + fields[12].toDouble()) / ticks; // utime, stime
}

// CPU seconds of another process so far, all its threads together; -1 when unreadable.
double processCpuSeconds(qint64 pid) {
    const QString process = QStringLiteral("/proc/%1").arg(pid);
    const QStringList tasks =
        QDir(process + QStringLiteral("/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    if (tasks.isEmpty())
        return taskCpuSeconds(process);
    double total = 0;
    for (const QString &task : tasks) {
        const double cpu = taskCpuSeconds(process + QStringLiteral("/task/") + task);
        if (cpu < 0)
            return -1;
        total += cpu;
    }
    return total;
}

using Tool = testsupport::DeviceTool;

// Click of comDoOnce to the value decoded into txtValue(0), one query after the other, each
// from an idle window: what libmodbus's register read gives its caller, the value asked for in
// hand. What the window does after that for the same reply (the receive box, the light, its
// tooltips, the records) has no counterpart there; with handled, the times to the end of it
// are given too.
std::vector<double> roundTripsOn(Harness &h, seriallink::SerialComponent &comm,
                                 int queries = kQueries, int warmUp = kWarmUpQueries,
                                 std::vector<double> *handled = nullptr) {
    QPushButton *once = h.window().button(QStringLiteral("comDoOnce"));
    QLineEdit *value = h.edit(QStringLiteral("txtValue(0)"));
    QEventLoop loop;
    Clock::time_point valueIn{};
    QObject::connect(value, &QLineEdit::textChanged, &loop, [&](const QString &text) {
        if (text == u"1234")
            valueIn = Clock::now();
    });
    // The engine hears the bytes first: once it has taken a whole reply, nothing is awaited.
    QObject::connect(&comm, &seriallink::SerialComponent::bytesArrived, &loop, [&] {
        if (!h.session.transactions().awaitingReply())
            loop.quit();
    });
    // A reply that never comes ends the run with what was measured, not the bench.
    QTimer giveUp;
    giveUp.setSingleShot(true);
    QObject::connect(&giveUp, &QTimer::timeout, &loop, &QEventLoop::quit);
    std::vector<double> samples;
    for (int i = 0; i < queries + warmUp; ++i) {
        // The box holds another reading of the same width, as it does between an operator's
        // queries of a sensor whose light changes, and has painted it before the click.
        value->setText(QStringLiteral("0000"));
        QCoreApplication::processEvents();
        valueIn = {};
        const auto start = Clock::now();
        once->click();
        giveUp.start(kReplyWait);
        loop.exec();
        const auto end = Clock::now();
        if (!giveUp.isActive()) {
            std::fprintf(stderr, "query %d had no reply within %lld ms\n", i,
                         static_cast<long long>(kReplyWait.count()));
            return {};
        }
        giveUp.stop();
        if (h.text(QStringLiteral("txtValue(0)")) != u"1234") {
            std::fprintf(stderr, "query %d was not decoded\n", i);
            return {};
        }
        if (valueIn == Clock::time_point{}) {
            std::fprintf(stderr, "query %d put its value in with no text change\n", i);
            return {};
        }
        if (i >= warmUp) { // the first ones warm the caches
            samples.push_back(micros(valueIn - start));
            if (handled)
                handled->push_back(micros(end - start));
        }
        // An operator's click meets a window that has painted the last reply already: let it,
        // so each sample starts from an idle window and not behind the previous repaint.
        QCoreApplication::processEvents();
    }
    return samples;
}

std::vector<double> ourRoundTrips(const QString &device, int queries = kQueries) {
    Tool tool(device);
    return roundTripsOn(tool.h, tool.comm, queries);
}

// The same clicks through a gateway: the window's port 1 is its tcp:// or mbtcp:// address.
std::vector<double> gatewayRoundTrips(const QString &address, int queries = kQueries) {
    testsupport::GatewayTool tool(address);
    return roundTripsOn(tool.h, tool.comm, queries);
}

// Through ser2net in front of the virtual sensor's pty; empty where ser2net is missing.
std::vector<double> ser2netRoundTrips() {
    if (testsupport::Ser2Net::program().isEmpty())
        return {};
    SimProcess sensor({"--lux", "1234"});
    testsupport::Ser2Net gateway(sensor.path(), 9600);
    if (gateway.address().isEmpty()) {
        std::fprintf(stderr, "ser2net: %s\n", qPrintable(gateway.why()));
        return {};
    }
    return gatewayRoundTrips(gateway.address());
}

#ifdef HAVE_LIBMODBUS
// One register read after another on a connected context, the first warmUp left out.
std::vector<double> libmodbusReads(modbus_t *ctx, int queries, const char *who,
                                   int warmUp = kWarmUpQueries) {
    std::vector<double> samples;
    modbus_set_response_timeout(ctx, 1, 0);
    for (int i = 0; i < queries + warmUp; ++i) {
        std::uint16_t value = 0;
        const auto start = Clock::now();
        const int read = modbus_read_registers(ctx, 0, 1, &value);
        const auto end = Clock::now();
        if (read != 1 || value != 1234) {
            std::fprintf(stderr, "%s read %d failed\n", who, i);
            break;
        }
        if (i >= warmUp)
            samples.push_back(micros(end - start));
    }
    return samples;
}

// The same, after which the context is closed and freed.
std::vector<double> timedLibmodbusReads(modbus_t *ctx, int queries, const char *who) {
    std::vector<double> samples = libmodbusReads(ctx, queries, who);
    modbus_close(ctx);
    modbus_free(ctx);
    return samples;
}
#endif

std::vector<double> libmodbusRoundTrips(const QString &device, int queries = kQueries) {
#ifdef HAVE_LIBMODBUS
    modbus_t *ctx = modbus_new_rtu(device.toLocal8Bit().constData(), 9600, 'N', 8, 1);
    if (!ctx || modbus_set_slave(ctx, 1) != 0 || modbus_connect(ctx) != 0) {
        std::fprintf(stderr, "libmodbus could not open %s\n", qPrintable(device));
        if (ctx)
            modbus_free(ctx);
        return {};
    }
    return timedLibmodbusReads(ctx, queries, "libmodbus");
#else
    Q_UNUSED(device);
    Q_UNUSED(queries);
    return {};
#endif
}

// The window's round trips and libmodbus's on the same instant line, taken in turn in blocks
// (whichever went second in one pair of blocks goes first in the next), so that a machine
// whose load changes during the run weighs on both alike: one after the other, the second
// master met another machine as often as not. Each block begins with a few queries left out,
// as the master that was away warms its caches again; while one master queries, the other's
// port is closed, so that it reads none of the other's replies.
struct AlternatedRoundTrips {
    std::vector<double> ours, reference;
    std::vector<double> oursHandled; // to the end of the window's handling of each reply
};

AlternatedRoundTrips alternatedRoundTrips(const QString &device, int queries = kQueries) {
    AlternatedRoundTrips trips;
#ifdef HAVE_LIBMODBUS
    constexpr int kBlocks = 10;
    constexpr int kBlockWarmUp = 10;
    modbus_t *ctx = modbus_new_rtu(device.toLocal8Bit().constData(), 9600, 'N', 8, 1);
    if (!ctx || modbus_set_slave(ctx, 1) != 0) {
        std::fprintf(stderr, "libmodbus could not open %s\n", qPrintable(device));
        if (ctx)
            modbus_free(ctx);
        return trips;
    }
    Tool tool(device);
    const auto append = [](std::vector<double> &to, const std::vector<double> &block) {
        to.insert(to.end(), block.begin(), block.end());
        return !block.empty();
    };
    const auto oursBlock = [&](int count, int warmUp) {
        tool.comm.setPortOpen(true);
        const bool ok =
            append(trips.ours, roundTripsOn(tool.h, tool.comm, count, warmUp, &trips.oursHandled));
        tool.comm.setPortOpen(false);
        return ok;
    };
    const auto referenceBlock = [&](int count, int warmUp) {
        if (modbus_connect(ctx) != 0)
            return false;
        const bool ok = append(trips.reference, libmodbusReads(ctx, count, "libmodbus", warmUp));
        modbus_close(ctx);
        return ok;
    };
    tool.comm.setPortOpen(false);
    bool ok = true;
    for (int block = 0; ok && block < kBlocks; ++block) {
        const int count = queries / kBlocks + (block < queries % kBlocks ? 1 : 0);
        const int warmUp = block < 2 ? kWarmUpQueries : kBlockWarmUp;
        ok = block % 2 ? oursBlock(count, warmUp) && referenceBlock(count, warmUp)
                       : referenceBlock(count, warmUp) && oursBlock(count, warmUp);
    }
    modbus_free(ctx);
    if (!ok)
        trips = {};
#else
    trips.ours = ourRoundTrips(device, queries); // no peer to take turns with
#endif
    return trips;
}

// libmodbus's Modbus TCP client on rx4418k-sim --modbus-tcp (its first line of output, the
// mbtcp:// address): the figure the tool's own Modbus TCP side is compared with.
std::vector<double> libmodbusTcpRoundTrips(const QString &address, int queries = kQueries) {
#ifdef HAVE_LIBMODBUS
    const int port = address.startsWith(u"mbtcp://") ? address.section(u':', -1).toInt() : 0;
    modbus_t *ctx = port > 0 ? modbus_new_tcp("127.0.0.1", port) : nullptr;
    if (!ctx || modbus_set_slave(ctx, 1) != 0 || modbus_connect(ctx) != 0) {
        std::fprintf(stderr, "libmodbus could not connect to %s\n", qPrintable(address));
        if (ctx)
            modbus_free(ctx);
        return {};
    }
    return timedLibmodbusReads(ctx, queries, "libmodbus TCP");
#else
    Q_UNUSED(address);
    Q_UNUSED(queries);
    return {};
#endif
}

// The whole run of `rx4418k read --stations 1-8` through a gateway, with this many requests in
// flight, in ms, start-up included (the same whatever the number).
std::vector<double> stationReadsMs(const QString &address, int inFlight, int runs) {
    std::vector<double> samples;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer clock;
        clock.start();
        const testsupport::ProgramRun run =
            testsupport::runProgram(QStringLiteral(RX4418K_CLI_PATH),
                                    {"--port", address, "--in-flight", QString::number(inFlight),
                                     "read", "--stations", "1-8"},
                                    10000);
        if (run.status != 0) {
            std::fprintf(stderr, "read --stations 1-8 --in-flight %d: %s\n", inFlight,
                         qPrintable(run.err));
            return {};
        }
        samples.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    return samples;
}

// The window's clicks and libmodbus's client, one after the other on the same gateway, before
// an instant line and before one timed at 9600 baud; and a round of eight stations through the
// gateway, one request in flight and four. The virtual gateway's line carries one exchange at
// a time, as a real one does: four in flight save the network's turnaround and the client's
// handling between exchanges, never the line's own time.
struct ModbusTcpRoundTrips {
    Spread ours, reference, oursTimed, referenceTimed;
    Spread eightOne, eightFour, eightOneTimed, eightFourTimed; // ms
};

void eightStationRounds(ModbusTcpRoundTrips &trips) {
    constexpr int kRuns = 20;
    QStringList sensors{"--modbus-tcp", "127.0.0.1:0"};
    for (int unit = 1; unit <= 8; ++unit)
        sensors << QStringLiteral("--sensor") << QStringLiteral("%1:lux=%2").arg(unit).arg(unit);
    SimProcess instant(sensors);
    trips.eightOne = spreadOf(stationReadsMs(instant.path(), 1, kRuns));
    trips.eightFour = spreadOf(stationReadsMs(instant.path(), 4, kRuns));
    SimProcess timed(sensors + QStringList{"--line", "--baud", "9600"});
    trips.eightOneTimed = spreadOf(stationReadsMs(timed.path(), 1, kRuns));
    trips.eightFourTimed = spreadOf(stationReadsMs(timed.path(), 4, kRuns));
}

ModbusTcpRoundTrips modbusTcpRoundTrips() {
    ModbusTcpRoundTrips trips;
    eightStationRounds(trips);
    SimProcess instant({"--modbus-tcp", "127.0.0.1:0", "--lux", "1234"});
    trips.reference = spreadOf(libmodbusTcpRoundTrips(instant.path()));
    trips.ours = spreadOf(gatewayRoundTrips(instant.path()));
    SimProcess timed({"--modbus-tcp", "127.0.0.1:0", "--line", "--baud", "9600", "--lux", "1234"});
    trips.referenceTimed = spreadOf(libmodbusTcpRoundTrips(timed.path(), kTimedQueries));
    trips.oursTimed = spreadOf(gatewayRoundTrips(timed.path(), kTimedQueries));
    return trips;
}

// Intervals between the requests the sensor received, from its microsecond log.
std::vector<double> requestIntervalsMs(const QString &log) {
    static const QRegularExpression request(QStringLiteral(R"(^(\d\d):(\d\d):(\d\d\.\d+) in )"),
                                            QRegularExpression::MultilineOption);
    std::vector<double> times, intervals;
    for (auto it = request.globalMatch(log); it.hasNext();) {
        const auto m = it.next();
        times.push_back((m.captured(1).toDouble() * 3600 + m.captured(2).toDouble() * 60 +
                         m.captured(3).toDouble()) *
                        1000);
    }
    for (std::size_t i = 1; i < times.size(); ++i)
        intervals.push_back(times[i] - times[i - 1]);
    return intervals;
}

struct PollingRun {
    int polls = 0, decoded = 0;
    double cpu = 0, cpuPerPollMs = 0; // a poll every 50 ms
    long rssStart = 0, rssHalf = 0, rssEnd = 0;
    long peakFirstHalf = 0, peakSecondHalf = 0; // resident memory, looked at every second
    Spread intervals;
    std::vector<double> intervalSamples;
};

// Memory and CPU are taken after two seconds of polling, once fonts and first layouts are
// in: what grows after that would grow without end. The sensor logs to a file: read into this
// process, its log would grow by two lines a poll and count as the tool's memory. With
// trendOpen the trend is open beside the window, drawing every poll; the sensor holds back
// dropPercent of its answers, each a gap.
PollingRun pollFor(int seconds, bool trendOpen = false, int dropPercent = 0) {
    QStringList sensorArguments{"--log"};
    if (dropPercent > 0)
        sensorArguments << "--drop" << QString::number(dropPercent);
    SimProcess sensor(sensorArguments, true);
    Tool tool(sensor.path());
    if (trendOpen)
        tool.h.session.records().showTrend();
    QEventLoop loop;
    const auto runFor = [&loop](std::chrono::milliseconds duration) {
        QTimer::singleShot(duration, Qt::PreciseTimer, &loop, &QEventLoop::quit);
        loop.exec();
    };
    tool.h.setText(QStringLiteral("txtTimerSet"), QStringLiteral("50"));
    tool.h.click(QStringLiteral("cmdOneM"));
    runFor(std::chrono::seconds(2));
    PollingRun run;
    run.rssStart = residentKiB();
    const double cpuStart = cpuSeconds();
    // Some memory comes and goes (the receive box's text buffer is compacted every few
    // thousand replies): the peaks of the two halves tell growth from that.
    const auto peakOver = [&runFor](std::chrono::milliseconds duration) {
        long peak = 0;
        for (auto left = duration; left.count() > 0; left -= std::chrono::seconds(1)) {
            runFor(std::min<std::chrono::milliseconds>(left, std::chrono::seconds(1)));
            peak = std::max(peak, residentKiB());
        }
        return peak;
    };
    const std::chrono::milliseconds whole = std::chrono::seconds(seconds);
    run.peakFirstHalf = peakOver(whole / 2);
    run.rssHalf = residentKiB();
    run.peakSecondHalf = peakOver(whole - whole / 2);
    run.cpu = cpuSeconds() - cpuStart;
    run.cpuPerPollMs = run.cpu * 1000 / (seconds * 1000.0 / 50);
    run.rssEnd = residentKiB();
    tool.h.click(QStringLiteral("cmdStopOnce"));
    runFor(std::chrono::milliseconds(100)); // the last reply on its way
    run.polls = tool.h.text(QStringLiteral("lblCounter")).toInt() - 1;
    run.decoded = tool.h.session.transactions().lineEventCount() - 1;
    run.intervalSamples = requestIntervalsMs(sensor.log());
    run.intervals = spreadOf(run.intervalSamples);
    return run;
}

struct ReferencePolling {
    Spread intervals;
    double cpuPerPollMs = -1;
};

// mbpoll, a libmodbus master, polling every 50 ms: the same intervals on the sensor's side,
// and its CPU time per poll.
ReferencePolling mbpollPolling(int seconds) {
    const QString mbpoll = QStandardPaths::findExecutable(QStringLiteral("mbpoll"));
    if (mbpoll.isEmpty())
        return {};
    SimProcess sensor({"--log"});
    QProcess master;
    master.start(mbpoll, {"-m", "rtu", "-a", "1", "-b", "9600", "-P", "none", "-t", "4", "-0", "-r",
                          "0", "-c", "1", "-l", "50", sensor.path()});
    QEventLoop loop; // keeps reading the sensor's log while mbpoll polls
    QTimer::singleShot(std::chrono::seconds(seconds), Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
    const double cpu = processCpuSeconds(master.processId());
    master.kill();
    master.waitForFinished();
    ReferencePolling run;
    run.intervals = spreadOf(requestIntervalsMs(sensor.log()));
    if (cpu >= 0 && run.intervals.count > 0)
        run.cpuPerPollMs = cpu * 1000 / double(run.intervals.count + 1);
    return run;
}

struct StationsPolling {
    long long polls = 0; // one row per station per period
    double cpuPerPollMs = -1;
};

// rx4418k watch at 50 ms with the given arguments after --port: its CPU time per row, over
// a run of the given length from the process start, as mbpoll's is counted.
StationsPolling watchPolling(const QString &device, const QStringList &arguments, int seconds) {
    QProcess watch;
    watch.start(QStringLiteral(RX4418K_CLI_PATH),
                QStringList{"--port", device, "watch", "--period", "50"} + arguments);
    QEventLoop loop; // takes in its rows while it polls
    QTimer::singleShot(std::chrono::seconds(seconds), Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
    const double cpu = processCpuSeconds(watch.processId());
    StationsPolling run;
    run.polls = watch.readAllStandardOutput().count('\n');
    watch.terminate();
    watch.waitForFinished();
    if (cpu >= 0 && run.polls > 0)
        run.cpuPerPollMs = cpu * 1000 / double(run.polls);
    return run;
}

// rx4418k watch --stations 1,2,3 every 50 ms against three virtual sensors on one line: the
// CLI's CPU time per station polled.
StationsPolling stationsPolling(int seconds) {
    SimProcess sensors({"--sensor", "1", "--sensor", "2", "--sensor", "3", "--lux", "1234"});
    return watchPolling(sensors.path(), {"--stations", "1,2,3"}, seconds);
}

// rx4418k watch of the one station mbpoll polls, the same run length at the same period.
StationsPolling oneStationPolling(int seconds) {
    SimProcess sensor({"--lux", "1234"});
    return watchPolling(sensor.path(), {}, seconds);
}

// A line as a service beside watch with no outputs: the CPU per station polled of
// rx4418k serve with its Prometheus endpoint scraped each second and InfluxDB written, and of
// watch --stations 1,2,3, both at 50 ms for the same number of rounds, over three rounds taken
// in turn; -1 where InfluxDB is not installed or a run failed.
struct ServeCost {
    double serveMs = -1, watchMs = -1;
};

// The CPU a program took to its end; with a metrics port, its page fetched once a second
// meanwhile, as Prometheus scrapes it.
double childCpuMs(const QString &program, const QStringList &arguments, int *status,
                  quint16 metricsPort = 0) {
    rusage before{}, after{};
    ::getrusage(RUSAGE_CHILDREN, &before);
    QProcess process;
    process.start(program, arguments);
    QElapsedTimer running;
    running.start();
    while (!process.waitForFinished(1000) && running.elapsed() < 120000) {
        if (!metricsPort)
            continue;
        QTcpSocket scrape;
        scrape.connectToHost(QHostAddress::LocalHost, metricsPort);
        if (scrape.waitForConnected(1000)) {
            scrape.write("GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
            while (scrape.waitForReadyRead(1000))
                scrape.readAll();
        }
    }
    *status =
        process.state() == QProcess::NotRunning && process.exitStatus() == QProcess::NormalExit
            ? process.exitCode()
            : -1;
    ::getrusage(RUSAGE_CHILDREN, &after);
    const auto ms = [](const timeval &t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
    return ms(after.ru_utime) - ms(before.ru_utime) + ms(after.ru_stime) - ms(before.ru_stime);
}

ServeCost serveCost() {
    constexpr int kRounds = 200;
    constexpr int kStations = 3;
    testsupport::InfluxServer influx;
    if (testsupport::InfluxServer::program().isEmpty() || !influx.start())
        return {};
    const QByteArray none;
    influx.request(QStringLiteral("/query"),
                   QUrlQuery{{QStringLiteral("q"), QStringLiteral("CREATE DATABASE lux")}}, &none);
    SimProcess sensors({"--sensor", "1", "--sensor", "2", "--sensor", "3", "--lux", "1234"});
    QTemporaryDir folder;
    const QString config = folder.filePath(QStringLiteral("line.conf"));
    const quint16 metricsPort = testsupport::freeLoopbackPort();
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(QStringLiteral("[line]\nport = %1\nperiod = 50\ncount = %2\n[stations]\n1 = a\n"
                              "2 = b\n3 = c\n[outputs]\nmetrics = 127.0.0.1:%3\n"
                              "influx = http://127.0.0.1:%4/write?db=lux\n")
                   .arg(sensors.path())
                   .arg(kRounds)
                   .arg(metricsPort)
                   .arg(influx.httpPort())
                   .toUtf8());
    file.close();
    std::vector<double> serve, watch;
    for (int round = 0; round < 3; ++round) {
        int status = 0;
        watch.push_back(childCpuMs(QStringLiteral(RX4418K_CLI_PATH),
                                   {"--port", sensors.path(), "watch", "--stations", "1,2,3",
                                    "--period", "50", "--count", QString::number(kRounds)},
                                   &status) /
                        (kRounds * kStations));
        serve.push_back(
            childCpuMs(QStringLiteral(RX4418K_CLI_PATH), {"serve", config}, &status, metricsPort) /
            (kRounds * kStations));
        if (status != 0)
            return {};
    }
    return {spreadOf(serve).median, spreadOf(watch).median};
}

constexpr int kOneShots = 10;

// Milliseconds from starting a program to its exit with status 0: the median of kOneShots runs
// after one that fills the caches; -1 when a run failed.
double oneShotMs(const QString &program, const QStringList &arguments) {
    std::vector<double> runs;
    for (int i = 0; i <= kOneShots; ++i) {
        QProcess process;
        QElapsedTimer clock;
        clock.start();
        process.start(program, arguments);
        if (!process.waitForFinished(10000) || process.exitStatus() != QProcess::NormalExit ||
            process.exitCode() != 0)
            return -1;
        if (i > 0)
            runs.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    return spreadOf(runs).median;
}

struct OneShot {
    double ours = -1, mbpoll = -1;
};

// rx4418k read beside mbpoll -1, one register read each, against the same sensor.
OneShot oneShots() {
    SimProcess sensor({"--lux", "1234"});
    OneShot shot;
    shot.ours = oneShotMs(QStringLiteral(RX4418K_CLI_PATH),
                          {"--port", sensor.path(), "--baud", "9600", "read"});
    const QString mbpoll = QStandardPaths::findExecutable(QStringLiteral("mbpoll"));
    if (!mbpoll.isEmpty())
        shot.mbpoll = oneShotMs(mbpoll, {"-m", "rtu", "-a", "1", "-b", "9600", "-P", "none", "-t",
                                         "4", "-0", "-r", "0", "-c", "1", "-1", sensor.path()});
    return shot;
}

// The one-box floor: its CPU per 50 ms tick over a run of the given length; -1 when it did
// not say.
double oneBoxCpuPerTickMs(int seconds) {
    QProcess floor;
    floor.start(QStringLiteral(ONE_BOX_PATH), {QString::number(seconds)});
    if (!floor.waitForFinished((seconds + 30) * 1000))
        return -1;
    static const QRegularExpression figure(QStringLiteral(R"(cpu per tick ([0-9.]+) ms)"));
    const auto m = figure.match(QString::fromLocal8Bit(floor.readAllStandardOutput()));
    return m.hasMatch() ? m.captured(1).toDouble() : -1;
}

// rx4418k scan of stations 1 to 247 at 9600 baud on the timed line, the sensor at the last
// station probed: seconds, or -1 when it was not found.
double scanSeconds() {
    SimProcess sensor({"--line", "--baud", "9600", "--address", "247", "--lux", "1234"});
    QProcess scan;
    QElapsedTimer clock;
    clock.start();
    scan.start(QStringLiteral(RX4418K_CLI_PATH), {"--port", sensor.path(), "--baud", "9600", "scan",
                                                  "--bauds", "9600", "--stations", "1-247"});
    if (!scan.waitForFinished(120000) || scan.exitCode() != 0)
        return -1;
    return clock.nsecsElapsed() / 1e9;
}

constexpr int kStartUps = 10;

// Milliseconds from starting a program to its "first paint" line: the median of kStartUps runs
// after one that fills the caches; -1 when it did not paint.
double startUpMs(const QString &program, const QProcessEnvironment &environment) {
    std::vector<double> runs;
    for (int i = 0; i <= kStartUps; ++i) {
        QProcess process;
        process.setProcessEnvironment(environment);
        process.setReadChannel(QProcess::StandardError);
        QElapsedTimer clock;
        clock.start();
        process.start(program, QStringList{});
        bool painted = false;
        while (!painted && process.waitForReadyRead(10000)) {
            while (process.canReadLine())
                painted = painted || process.readLine().startsWith("first paint");
        }
        const double elapsed = double(clock.nsecsElapsed()) / 1e6;
        process.kill();
        process.waitForFinished();
        if (!painted)
            return -1;
        if (i > 0)
            runs.push_back(elapsed);
    }
    return spreadOf(runs).median;
}

struct StartUp {
    double tool = -1, floor = -1; // floor: one label
    double plain = -1;            // the tool's controls and fonts, plain
};

// The tool starts as an operator starts it: its settings file beside it, naming a port with a
// sensor on it.
StartUp startUps() {
    SimProcess sensor({"--lux", "1234"});
    const testsupport::OperatorInstall tool(QStringLiteral(RX4418K_TOOL_PATH), sensor.path());
    if (!tool.ready())
        return {};
    return {startUpMs(tool.program(), tool.environment()),
            startUpMs(QStringLiteral(MINIMAL_WINDOW_PATH), tool.environment()),
            startUpMs(QStringLiteral(PLAIN_WINDOW_PATH), tool.environment())};
}

// A journal of years: 200 MB of rows as the programs write them, one in seven with a quoted
// two-line reason. rx4418k journal prints it (its peak memory from wait4) and the window's
// table opens on it (what its memory grew by).
struct JournalRun {
    double megabytes = 0;
    double cliSeconds = -1;
    long cliPeakKiB = -1;
    double tableSeconds = -1;
    long tableGrowthKiB = -1;
};

bool writeLongJournal(const QString &path, qint64 bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray chunk = "time,program,port,device,station,what,before,sent,outcome,reason\n";
    for (qint64 n = 0, written = 0; written < bytes; ++n) {
        chunk += QStringLiteral("2026-12-%1T%2:%3:%4.120+01:00,rx4418k-tool,COM1,/dev/ttyUSB0,%5,")
                     .arg(1 + (n / 86400) % 28, 2, 10, QChar(u'0'))
                     .arg((n / 3600) % 24, 2, 10, QChar(u'0'))
                     .arg((n / 60) % 60, 2, 10, QChar(u'0'))
                     .arg(n % 60, 2, 10, QChar(u'0'))
                     .arg(1 + n % 247)
                     .toUtf8();
        chunk +=
            n % 7 == 0
                ? "offset,500,600,exception 3,\"设备异常回复 03, \"\"非法数据值\"\"\n未写入\"\n"
                : "scale,1.0000,1.2500,ok,\n";
        if (chunk.size() > (1 << 20)) {
            written += file.write(chunk);
            chunk.clear();
        }
    }
    return file.write(chunk) == chunk.size();
}

JournalRun journalRun() {
    JournalRun run;
    QTemporaryDir dir;
    // The journal lies beside the settings file, beside the program where it may write.
    const QString program = dir.filePath(QStringLiteral("rx4418k"));
    const QString journal = dir.filePath(QStringLiteral("changes.csv"));
    if (!QFile::copy(QStringLiteral(RX4418K_CLI_PATH), program) ||
        !writeLongJournal(journal, 200ll << 20))
        return run;
    run.megabytes = double(QFileInfo(journal).size()) / double(1 << 20);
    const QByteArray path = QFile::encodeName(program);
    char *const arguments[] = {const_cast<char *>(path.constData()), const_cast<char *>("journal"),
                               nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto start = Clock::now();
    pid_t pid = -1;
    const bool spawned =
        posix_spawn(&pid, path.constData(), &actions, nullptr, arguments, environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    rusage usage{};
    int status = 0;
    if (spawned && wait4(pid, &status, 0, &usage) == pid && WIFEXITED(status) &&
        WEXITSTATUS(status) == 0) {
        run.cliSeconds = std::chrono::duration<double>(Clock::now() - start).count();
        run.cliPeakKiB = usage.ru_maxrss;
    }
    const long before = residentKiB();
    const auto opened = Clock::now();
    {
        window::JournalWindow table(journal);
        table.show();
        QCoreApplication::processEvents();
        run.tableSeconds = std::chrono::duration<double>(Clock::now() - opened).count();
        run.tableGrowthKiB = residentKiB() - before;
    }
    return run;
}

void row(const char *what, const QString &ours, const QString &reference, const char *unit) {
    std::printf("| %-40s | %24s | %24s | %-6s |\n", what, qPrintable(ours), qPrintable(reference),
                unit);
}

QString number(double value, int decimals, const char *unit) {
    return value < 0
               ? QStringLiteral("n/a")
               : QStringLiteral("%1 %2").arg(value, 0, 'f', decimals).arg(QLatin1String(unit));
}

QString ratio(double ours, double peer) {
    return ours < 0 || peer <= 0 ? QStringLiteral("")
                                 : QStringLiteral("%1 x").arg(ours / peer, 0, 'f', 2);
}

// Instructions in thousands, as the goals name them.
QString thousands(double instructions) {
    return instructions < 0 ? QStringLiteral("n/a")
                            : QStringLiteral("%1 k").arg(instructions / 1000, 0, 'f', 1);
}

void goalHeader() {
    std::printf("| %-34s | %14s | %30s | %8s | %-15s | %-4s |\n", "goal", "rx4418k-tool", "peer",
                "ratio", "aim", "met");
    std::printf("|%s|%s|%s|%s|%s|%s|\n", QByteArray(36, '-').constData(),
                QByteArray(16, '-').constData(), QByteArray(32, '-').constData(),
                QByteArray(10, '-').constData(), QByteArray(17, '-').constData(),
                QByteArray(6, '-').constData());
}

void goal(const char *what, const QString &ours, const QString &peer, const QString &ratio,
          const char *aim, bool met) {
    std::printf("| %-34s | %14s | %30s | %8s | %-15s | %-4s |\n", what, qPrintable(ours),
                qPrintable(peer), qPrintable(ratio), aim,
                *aim == '\0' ? "-"
                : met        ? "yes"
                             : "no"); // no aim: shown beside the goals
}

QString triple(const Spread &s, int decimals = 0) {
    if (s.count == 0)
        return QStringLiteral("n/a");
    return QStringLiteral("%1 / %2 / %3")
        .arg(s.median, 0, 'f', decimals)
        .arg(s.p99, 0, 'f', decimals)
        .arg(s.max, 0, 'f', decimals);
}

} // namespace

namespace {

// The load average of the machine: one, five and fifteen minutes, as /proc/loadavg says them.
QString loadAverage() {
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("n/a");
    const QList<QByteArray> fields = file.readAll().split(' ');
    return QStringLiteral("%1 %2 %3 (%4 cores)")
        .arg(QString::fromLatin1(fields.value(0)), QString::fromLatin1(fields.value(1)),
             QString::fromLatin1(fields.value(2)))
        .arg(sysconf(_SC_NPROCESSORS_ONLN));
}

// The window polling the instant virtual sensor at 50 ms until it has sent the given number of
// requests, then stopped: what callgrind counts the window's instructions over.
int windowPolls(int polls, bool trendOpen) {
    SimProcess sensor({});
    Tool tool(sensor.path());
    if (trendOpen)
        tool.h.session.records().showTrend();
    QEventLoop loop;
    QObject::connect(&tool.comm, &seriallink::SerialComponent::bytesArrived, &loop, [&] {
        if (tool.h.text(QStringLiteral("lblCounter")).toInt() > polls)
            loop.quit();
    });
    QTimer giveUp; // a sensor that stopped answering ends the run, failed
    QObject::connect(&giveUp, &QTimer::timeout, &loop, [&loop] { loop.exit(1); });
    giveUp.start(std::chrono::minutes(2));
    tool.h.setText(QStringLiteral("txtTimerSet"), QStringLiteral("50"));
    tool.h.click(QStringLiteral("cmdOneM"));
    const int status = loop.exec();
    tool.h.click(QStringLiteral("cmdStopOnce"));
    return status;
}

constexpr int kShortCount = 20; // polls of the shorter callgrind run
constexpr int kLongCount = 120; // and of the longer: the difference is what 100 polls cost
constexpr std::chrono::milliseconds kShortStop{3000}; // mbpoll has no count: it runs so long
constexpr std::chrono::milliseconds kLongStop{9000};

QProcessEnvironment offscreen() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return environment;
}

// Instructions per poll of a program given a count of polls: its run of kLongCount polls less
// its run of kShortCount.
double countedPerPoll(const QString &program,
                      const std::function<QStringList(int polls)> &arguments) {
    const auto run = [&](int polls) {
        return bench::countInstructions(program, arguments(polls), polls, {}, {}, offscreen());
    };
    const bench::CountedRun shorter = run(kShortCount);
    return bench::perPoll(shorter, run(kLongCount));
}

struct Instructions {
    double window = -1, windowTrend = -1, floor = -1, watch = -1, mbpoll = -1, cFloor = -1;
};

// Every program's instructions per poll, counted by callgrind: each the same however busy the
// machine is, so one round gives them.
Instructions countInstructionsPerPoll() {
    Instructions n;
    if (!bench::haveValgrind())
        return n;
    const QString self = QCoreApplication::applicationFilePath();
    n.window = countedPerPoll(self, [](int polls) {
        return QStringList{"--only", "window-polls", "--polls", QString::number(polls)};
    });
    n.windowTrend = countedPerPoll(self, [](int polls) {
        return QStringList{"--only", "window-polls", "--trend", "--polls", QString::number(polls)};
    });
    n.floor = countedPerPoll(QStringLiteral(WINDOW_FLOOR_PATH), [](int polls) {
        return QStringList{"--ticks", QString::number(polls)};
    });
    SimProcess sensor({"--lux", "1234"});
    n.watch = countedPerPoll(QStringLiteral(RX4418K_CLI_PATH), [&sensor](int polls) {
        return QStringList{"--port",  sensor.path(),         "watch", "--period", "50",
                           "--count", QString::number(polls)};
    });
    n.cFloor = countedPerPoll(QStringLiteral(C_POLL_FLOOR_PATH), [&sensor](int polls) {
        return QStringList{sensor.path(), QString::number(-polls)};
    });
    const QString mbpoll = QStandardPaths::findExecutable(QStringLiteral("mbpoll"));
    if (!mbpoll.isEmpty()) {
        const QStringList arguments{"-m", "rtu",  "-a", "1",  "-b", "9600",
                                    "-P", "none", "-t", "4",  "-0", "-r",
                                    "0",  "-c",   "1",  "-l", "50", sensor.path()};
        const auto run = [&](std::chrono::milliseconds stop) {
            return bench::countInstructions(mbpoll, arguments, 0, stop, "[");
        };
        const bench::CountedRun shorter = run(kShortStop);
        n.mbpoll = bench::perPoll(shorter, run(kLongStop));
    }
    return n;
}

// A program's CPU per poll or tick from its own "cpu per ... N ms" line; -1 when it did not say.
double reportedCpuMs(const QString &program, const QStringList &arguments, int seconds) {
    QProcess process;
    process.setProcessEnvironment(offscreen());
    process.start(program, arguments);
    if (!process.waitForFinished((seconds + 30) * 1000))
        return -1;
    static const QRegularExpression figure(QStringLiteral(R"(cpu per \w+ ([0-9.]+) ms)"));
    const auto m = figure.match(QString::fromLocal8Bit(process.readAllStandardOutput()));
    return m.hasMatch() ? m.captured(1).toDouble() : -1;
}

// CPU per poll of another process over seconds after two of warm-up: its CPU from the /proc
// counters, its polls the lines starting with pollLine it wrote meanwhile. Its output must not
// wait in a buffer: it is read through a pseudo-terminal's worth of line buffering, stdbuf.
double cpuAfterWarmUp(const QString &program, const QStringList &arguments, int seconds,
                      const QByteArray &pollLine) {
    QProcess process;
    const QString stdbuf = QStandardPaths::findExecutable(QStringLiteral("stdbuf"));
    if (stdbuf.isEmpty())
        process.start(program, arguments);
    else
        process.start(stdbuf, QStringList{"-oL", program} + arguments);
    QByteArray output;
    const auto runFor = [&](std::chrono::milliseconds duration) {
        QEventLoop loop;
        QTimer::singleShot(duration, Qt::PreciseTimer, &loop, &QEventLoop::quit);
        loop.exec();
        output += process.readAllStandardOutput();
    };
    const auto polls = [&] {
        long long lines = 0;
        for (const QByteArray &line : output.split('\n'))
            lines += line.startsWith(pollLine) ? 1 : 0;
        return lines;
    };
    runFor(std::chrono::seconds(2));
    const double cpuStart = processCpuSeconds(process.processId());
    const long long pollsStart = polls();
    runFor(std::chrono::seconds(seconds));
    const double cpuEnd = processCpuSeconds(process.processId());
    const long long counted = polls() - pollsStart;
    process.kill();
    process.waitForFinished();
    if (cpuStart < 0 || cpuEnd < 0 || counted <= 0)
        return -1;
    return (cpuEnd - cpuStart) * 1000 / double(counted);
}

// One round of CPU per poll, each program in turn against the instant virtual sensor.
struct CpuRound {
    double window = -1, windowTrend = -1, floor = -1, watch = -1, mbpoll = -1, cFloor = -1;
};

CpuRound cpuRound(int seconds) {
    CpuRound r;
    r.window = pollFor(seconds).cpuPerPollMs;
    r.floor = reportedCpuMs(QStringLiteral(WINDOW_FLOOR_PATH),
                            {"--seconds", QString::number(seconds)}, seconds);
    r.windowTrend = pollFor(seconds, true).cpuPerPollMs;
    SimProcess sensor({"--lux", "1234"});
    // Its rows carry the time first: every row of watch's begins with the year.
    r.watch = cpuAfterWarmUp(QStringLiteral(RX4418K_CLI_PATH),
                             {"--port", sensor.path(), "watch", "--period", "50"}, seconds, "2");
    const QString mbpoll = QStandardPaths::findExecutable(QStringLiteral("mbpoll"));
    if (!mbpoll.isEmpty())
        r.mbpoll = cpuAfterWarmUp(mbpoll,
                                  {"-m", "rtu", "-a", "1", "-b", "9600", "-P", "none", "-t", "4",
                                   "-0", "-r", "0", "-c", "1", "-l", "50", sensor.path()},
                                  seconds, "[");
    r.cFloor = reportedCpuMs(QStringLiteral(C_POLL_FLOOR_PATH),
                             {sensor.path(), QString::number(seconds)}, seconds);
    return r;
}

double median(std::vector<double> values) {
    std::erase_if(values, [](double v) { return v < 0; });
    return values.empty() ? -1 : spreadOf(std::move(values)).median;
}

// The programs taken in turn, round after round, so that a change in the machine's load falls
// on all of them: each figure is the median of its rounds.
CpuRound cpuRounds(int rounds, int seconds, std::vector<CpuRound> *each = nullptr) {
    std::vector<CpuRound> all;
    for (int i = 0; i < rounds; ++i)
        all.push_back(cpuRound(seconds));
    const auto of = [&all](double CpuRound::*field) {
        std::vector<double> values;
        for (const CpuRound &r : all)
            values.push_back(r.*field);
        return median(values);
    };
    if (each)
        *each = all;
    return {of(&CpuRound::window), of(&CpuRound::windowTrend), of(&CpuRound::floor),
            of(&CpuRound::watch),  of(&CpuRound::mbpoll),      of(&CpuRound::cFloor)};
}

} // namespace

namespace {

// Everything the two tables show, measured once.
struct Figures {
    int pollSeconds = 60;
    Spread ours, reference;           // one instant pty line, taken in turn
    Spread oursTimed, referenceTimed; // one line timed at 9600 baud, taken in turn
    Spread ser2net, simTcp; // through a gateway: ser2net before the pty, rx4418k-sim --tcp
    // The window and libmodbus's TCP client on rx4418k-sim --modbus-tcp, the line instant and
    // timed at 9600.
    ModbusTcpRoundTrips modbusTcp;
    PollingRun polling;
    PollingRun pollingWithTrend; // the same with the trend open beside the window
    ReferencePolling reference50;
    double scan = -1;
    StationsPolling stations;
    StationsPolling oneStation;    // rx4418k watch beside mbpoll
    OneShot oneShot;               // rx4418k read beside mbpoll -1
    double floorCpuPerTickMs = -1; // the one-box floor
    StartUp startUp;
    JournalRun journal;
    // The spread compared over runs of one length: a longer run meets more of the machine's
    // hiccups. Ours from after the first two seconds, as many intervals as mbpoll's.
    Spread oursLikeMbpoll;
    int rounds = 3;
    CpuRound cpu; // the medians of the rounds
    std::vector<CpuRound> eachRound;
    Instructions instructions;
    QString loadBefore, loadAfter;
};

Figures measure(int pollSeconds, int rounds, int roundSeconds) {
    Figures f;
    f.pollSeconds = pollSeconds;
    f.rounds = rounds;
    f.loadBefore = loadAverage();
    f.instructions = countInstructionsPerPoll();
    f.cpu = cpuRounds(rounds, roundSeconds, &f.eachRound);
    {
        // Both masters on the same line, so neither meets another's sensor or line timing,
        // in turn.
        SimProcess sensor({"--lux", "1234"});
        const AlternatedRoundTrips trips = alternatedRoundTrips(sensor.path());
        f.reference = spreadOf(trips.reference);
        f.ours = spreadOf(trips.ours);
    }
    {
        SimProcess timed({"--line", "--baud", "9600", "--lux", "1234"});
        f.referenceTimed = spreadOf(libmodbusRoundTrips(timed.path(), kTimedQueries));
        f.oursTimed = spreadOf(ourRoundTrips(timed.path(), kTimedQueries));
    }
    f.ser2net = spreadOf(ser2netRoundTrips());
    SimProcess tcpSensor({"--tcp", "127.0.0.1:0", "--lux", "1234"});
    f.simTcp = spreadOf(gatewayRoundTrips(tcpSensor.path()));
    f.modbusTcp = modbusTcpRoundTrips();
    f.polling = pollFor(pollSeconds);
    f.pollingWithTrend = pollFor(std::min(pollSeconds, 30), true);
    f.reference50 = mbpollPolling(std::min(pollSeconds, 30));
    f.scan = scanSeconds();
    f.stations = stationsPolling(std::min(pollSeconds, 30));
    f.oneStation = oneStationPolling(std::min(pollSeconds, 30));
    f.oneShot = oneShots();
    f.floorCpuPerTickMs = oneBoxCpuPerTickMs(std::min(pollSeconds, 30));
    f.startUp = startUps();
    f.journal = journalRun();
    const std::vector<double> &samples = f.polling.intervalSamples;
    const std::size_t from = std::min<std::size_t>(40, samples.size());
    const std::size_t length = std::min(f.reference50.intervals.count, samples.size() - from);
    f.oursLikeMbpoll = spreadOf(
        {samples.begin() + std::ptrdiff_t(from), samples.begin() + std::ptrdiff_t(from + length)});
    f.loadAfter = loadAverage();
    return f;
}

void printMeasures(const Figures &f) {
    std::printf("| %-40s | %24s | %24s | %-6s |\n", "measure", "rx4418k-tool", "libmodbus", "unit");
    std::printf("|%s|%s|%s|%s|\n", QByteArray(42, '-').constData(), QByteArray(26, '-').constData(),
                QByteArray(26, '-').constData(), QByteArray(8, '-').constData());
    row("round trip, pty: median / p99 / max", triple(f.ours), triple(f.reference), "us");
    row("round trip ratio at the median",
        f.reference.count ? QString::number(f.ours.median / f.reference.median, 'f', 2) : "n/a",
        "1.00", "x");
    row("round trip, line timed at 9600 baud", triple(f.oursTimed), triple(f.referenceTimed), "us");
    // libmodbus has no RTU over TCP: it has no figure to stand beside these.
    row("round trip, ser2net to the pty", triple(f.ser2net), "n/a (no RTU over TCP)", "us");
    row("round trip, rx4418k-sim --tcp", triple(f.simTcp), "n/a (no RTU over TCP)", "us");
    row("round trip, rx4418k-sim --modbus-tcp", triple(f.modbusTcp.ours),
        triple(f.modbusTcp.reference), "us");
    row("the same, line timed at 9600 baud", triple(f.modbusTcp.oursTimed),
        triple(f.modbusTcp.referenceTimed), "us");
    row("read --stations 1-8 there, --in-flight 4 / 1", triple(f.modbusTcp.eightFour, 1),
        triple(f.modbusTcp.eightOne, 1), "ms");
    row("the same, line timed at 9600 baud", triple(f.modbusTcp.eightFourTimed, 1),
        triple(f.modbusTcp.eightOneTimed, 1), "ms");
    row("ser2net / pty at the median",
        f.ser2net.count ? QString::number(f.ser2net.median / f.ours.median, 'f', 2) : "n/a", "",
        "x");
    row(qPrintable(QStringLiteral("polling 50 ms, 2 + %1 s: polls / decoded").arg(f.pollSeconds)),
        QStringLiteral("%1 / %2").arg(f.polling.polls).arg(f.polling.decoded), "", "");
    row(qPrintable(QStringLiteral("polling: CPU seconds in %1 s").arg(f.pollSeconds)),
        QString::number(f.polling.cpu, 'f', 2), "", "s");
    row("polling: CPU per poll", QString::number(f.polling.cpuPerPollMs, 'f', 3),
        f.reference50.cpuPerPollMs >= 0
            ? QStringLiteral("%1 (mbpoll)").arg(f.reference50.cpuPerPollMs, 0, 'f', 3)
            : QStringLiteral("n/a"),
        "ms");
    row(qPrintable(QStringLiteral("polling: CPU per poll, trend open (%1 s) / closed")
                       .arg(std::min(f.pollSeconds, 30))),
        QStringLiteral("%1 / %2")
            .arg(f.pollingWithTrend.cpuPerPollMs, 0, 'f', 3)
            .arg(f.polling.cpuPerPollMs, 0, 'f', 3),
        "", "ms");
    row("polling: memory at 2 s / half / end",
        QStringLiteral("%1 / %2 / %3")
            .arg(f.polling.rssStart)
            .arg(f.polling.rssHalf)
            .arg(f.polling.rssEnd),
        "", "KiB");
    row("polling: memory peak, 1st / 2nd half",
        QStringLiteral("%1 / %2").arg(f.polling.peakFirstHalf).arg(f.polling.peakSecondHalf), "",
        "KiB");
    row("polling interval: mean / std dev",
        QStringLiteral("%1 / %2")
            .arg(f.polling.intervals.mean, 0, 'f', 3)
            .arg(f.polling.intervals.stddev, 0, 'f', 3),
        f.reference50.intervals.count ? QStringLiteral("%1 / %2 (mbpoll)")
                                            .arg(f.reference50.intervals.mean, 0, 'f', 3)
                                            .arg(f.reference50.intervals.stddev, 0, 'f', 3)
                                      : QStringLiteral("n/a"),
        "ms");
    row(qPrintable(QStringLiteral("polling interval over %1 of them").arg(f.oursLikeMbpoll.count)),
        QStringLiteral("%1 / %2")
            .arg(f.oursLikeMbpoll.mean, 0, 'f', 3)
            .arg(f.oursLikeMbpoll.stddev, 0, 'f', 3),
        "", "ms");
    row("watch --stations 1,2,3 at 50 ms: polls", QString::number(f.stations.polls), "", "");
    row("watch --stations: CPU per station polled",
        QString::number(f.stations.cpuPerPollMs, 'f', 3),
        f.reference50.cpuPerPollMs >= 0
            ? QStringLiteral("%1 (mbpoll, 1)").arg(f.reference50.cpuPerPollMs, 0, 'f', 3)
            : QStringLiteral("n/a"),
        "ms");
    row("watch at 50 ms, one station: CPU per poll", number(f.oneStation.cpuPerPollMs, 3, ""),
        QStringLiteral("%1 (mbpoll)").arg(number(f.reference50.cpuPerPollMs, 3, "")), "ms");
    row("read, process start to exit (median)", number(f.oneShot.ours, 1, ""),
        QStringLiteral("%1 (mbpoll -1)").arg(number(f.oneShot.mbpoll, 1, "")), "ms");
    row("one-box floor: CPU per 50 ms tick", number(f.floorCpuPerTickMs, 3, ""), "", "ms");
    row("start-up to the first paint (median)", QString::number(f.startUp.tool, 'f', 1),
        QStringLiteral("%1 plain / %2 one label")
            .arg(f.startUp.plain, 0, 'f', 1)
            .arg(f.startUp.floor, 0, 'f', 1),
        "ms");
    // A generic master waits its fixed second at every station that does not answer.
    row("scan 1-247 at 9600 baud, timed line",
        f.scan >= 0 ? QString::number(f.scan, 'f', 1) : "not found",
        QStringLiteral("%1 (fixed 1 s time-out)").arg(246.0 + f.scan / 247, 0, 'f', 1), "s");
    row("scan 1-247 at 9600 baud: wire limit", QString::number(247 * (8 + 7) * 10.0 / 9600, 'f', 1),
        QString::number(247 * (8 + 7) * 10.0 / 9600, 'f', 1), "s");
    for (int baud : {9600, 19200}) {
        const double wire = (8 + kReplyBytes) * 10.0 / baud * 1e6;
        row(qPrintable(QStringLiteral("wire limit at %1 baud (8 + 7 bytes)").arg(baud)),
            QString::number(wire, 'f', 0), QString::number(wire, 'f', 0), "us");
    }
}

bool within(double ours, double peer, double factor) {
    return ours >= 0 && peer > 0 && ours <= factor * peer;
}

// Each goal beside its floor or peer from this same run; the goals kept from earlier work
// follow.
void printGoals(const Figures &f) {
    goalHeader();
    const Instructions &n = f.instructions;
    const CpuRound &c = f.cpu;
    goal("1. window, instructions per poll", thousands(n.window),
         QStringLiteral("%1 (full-window floor)").arg(thousands(n.floor)), ratio(n.window, n.floor),
         "<= 440 k", n.window >= 0 && n.window <= 440e3);
    goal("1. window, CPU per poll", number(c.window, 3, "ms"),
         QStringLiteral("%1 (full-window floor)").arg(number(c.floor, 3, "ms")),
         ratio(c.window, c.floor), "<= 1.1 x floor", within(c.window, c.floor, 1.1));
    goal("1. floor, instructions per tick", thousands(n.floor), "", "", "<= 400 k",
         n.floor >= 0 && n.floor <= 400e3);
    goal("2. watch, CPU per poll", number(c.watch, 3, "ms"),
         QStringLiteral("%1 (mbpoll)").arg(number(c.mbpoll, 3, "ms")), ratio(c.watch, c.mbpoll),
         "<= 1.5 x mbpoll", within(c.watch, c.mbpoll, 1.5));
    goal("2. watch, instructions per poll", thousands(n.watch),
         QStringLiteral("%1 (mbpoll)").arg(thousands(n.mbpoll)), ratio(n.watch, n.mbpoll),
         "<= 15 k", n.watch >= 0 && n.watch <= 15e3);
    goal("   beside the C poll floor", thousands(n.watch),
         QStringLiteral("%1 (C floor)").arg(thousands(n.cFloor)), ratio(n.watch, n.cFloor), "",
         n.watch >= 0);
    goal("   watch CPU beside the C floor", number(c.watch, 3, "ms"),
         QStringLiteral("%1 (C floor)").arg(number(c.cFloor, 3, "ms")), ratio(c.watch, c.cFloor),
         "", c.watch >= 0);
    goal("3. start-up to the first paint", number(f.startUp.tool, 1, "ms"),
         QStringLiteral("%1 (plain window)").arg(number(f.startUp.plain, 1, "ms")),
         ratio(f.startUp.tool, f.startUp.plain), "<= 1.1 x floor",
         within(f.startUp.tool, f.startUp.plain, 1.1));
    goal("4. round trip, median", number(f.ours.median, 0, "us"),
         QStringLiteral("%1 (libmodbus)").arg(number(f.reference.median, 0, "us")),
         ratio(f.ours.median, f.reference.median), "<= 1.1 x the peer",
         f.reference.count && f.ours.median <= 1.1 * f.reference.median);
    goal("4. round trip, p99", number(f.ours.p99, 0, "us"),
         QStringLiteral("%1 (libmodbus)").arg(number(f.reference.p99, 0, "us")),
         ratio(f.ours.p99, f.reference.p99), "< 500 us", f.ours.count && f.ours.p99 < 500);
    const double trendAdds = c.windowTrend >= 0 && c.window >= 0 ? c.windowTrend - c.window : -1;
    goal("5. the trend open adds, CPU", number(trendAdds, 3, "ms"),
         QStringLiteral("%1 (window, closed)").arg(number(c.window, 3, "ms")), "", "<= 0.15 ms",
         trendAdds >= 0 && trendAdds <= 0.15);
    goal("read, start to exit", number(f.oneShot.ours, 1, "ms"),
         QStringLiteral("%1 (mbpoll -1)").arg(number(f.oneShot.mbpoll, 1, "ms")),
         ratio(f.oneShot.ours, f.oneShot.mbpoll), "beside the peer", f.oneShot.ours > 0);
    goal("interval spread, same length", number(f.oursLikeMbpoll.stddev, 3, "ms"),
         QStringLiteral("%1 (mbpoll)").arg(number(f.reference50.intervals.stddev, 3, "ms")),
         ratio(f.oursLikeMbpoll.stddev, f.reference50.intervals.stddev), "<= the peer's",
         f.reference50.intervals.count && f.oursLikeMbpoll.count &&
             f.oursLikeMbpoll.stddev <= f.reference50.intervals.stddev);
    goal("interval mean off 50 ms", number(std::fabs(f.polling.intervals.mean - 50), 3, "ms"),
         QStringLiteral("%1 (mbpoll)")
             .arg(number(std::fabs(f.reference50.intervals.mean - 50), 3, "ms")),
         "", "<= 0.010 ms",
         f.polling.intervals.count && std::fabs(f.polling.intervals.mean - 50) <= 0.01);
    // Flat: the second half of the run peaks no more than half a percent above the first.
    const long growth = f.polling.peakSecondHalf - f.polling.peakFirstHalf;
    goal("memory peak, 2nd half - 1st",
         QStringLiteral("%1%2 KiB").arg(growth >= 0 ? "+" : "").arg(growth),
         QStringLiteral("%1 KiB 1st half").arg(f.polling.peakFirstHalf), "", "flat (< 0.5 %)",
         f.polling.peakFirstHalf > 0 && double(growth) < 0.005 * double(f.polling.peakFirstHalf));
    goal("CPU per poll, three stations", number(f.stations.cpuPerPollMs, 3, "ms"),
         QStringLiteral("%1 (mbpoll, one)").arg(number(f.reference50.cpuPerPollMs, 3, "ms")),
         ratio(f.stations.cpuPerPollMs, f.reference50.cpuPerPollMs), "<= 0.25 ms",
         f.stations.cpuPerPollMs >= 0 && f.stations.cpuPerPollMs <= 0.25);
    // Probes wait 100 ms each, for slow sensors, and the scan still ends within half a minute.
    goal("scan 1-247 at 9600 baud", number(f.scan, 1, "s"),
         QStringLiteral("%1 (wire limit)").arg(number(247 * (8 + 7) * 10.0 / 9600, 1, "s")), "",
         "<= 30 s", f.scan >= 0 && f.scan <= 30);
    // Read from the end as shown: the memory is that of a short journal, whatever its length.
    const QString journal = QStringLiteral("%1 MB journal").arg(f.journal.megabytes, 0, 'f', 0);
    goal("rx4418k journal: peak memory", QStringLiteral("%1 KiB").arg(f.journal.cliPeakKiB),
         QStringLiteral("%1, %2 s").arg(journal, QString::number(f.journal.cliSeconds, 'f', 1)), "",
         "<= 64 MiB", f.journal.cliPeakKiB > 0 && f.journal.cliPeakKiB <= 64 * 1024);
    goal("journal table: memory grown", QStringLiteral("%1 KiB").arg(f.journal.tableGrowthKiB),
         QStringLiteral("%1, %2 s").arg(journal, QString::number(f.journal.tableSeconds, 'f', 2)),
         "", "<= 64 MiB", f.journal.tableSeconds >= 0 && f.journal.tableGrowthKiB <= 64 * 1024);
}

// One part alone, for a profiler: "round-trips", "polling", "polling-trend" (the trend open),
// "stations", "floor" (the one-box floor), "watch" (rx4418k watch and read beside mbpoll),
// "start-up", "journal" (a 200 MB journal printed and opened in the table), "serve" or
// "modbus-tcp" (the window beside libmodbus's TCP client through rx4418k-sim --modbus-tcp). The
// polling parts take dropPercent (--drop) for a sensor that leaves gaps.
int runOnly(const QByteArray &part, int pollSeconds, int dropPercent) {
    if (part == "stations") {
        const StationsPolling run = stationsPolling(pollSeconds);
        const ReferencePolling reference = mbpollPolling(pollSeconds);
        std::printf("watch --stations 1,2,3: %lld polls, %.3f ms CPU per station polled; mbpoll, "
                    "one station: %.3f ms\n",
                    run.polls, run.cpuPerPollMs, reference.cpuPerPollMs);
        return run.polls ? 0 : 1;
    }
    if (part == "serve") {
        const ServeCost cost = serveCost();
        std::printf("serve with Prometheus and InfluxDB: %.3f ms CPU per station polled; watch "
                    "with no outputs: %.3f ms; %.2fx (goal <= 1.2x); load average %s\n",
                    cost.serveMs, cost.watchMs, cost.serveMs / cost.watchMs,
                    qPrintable(loadAverage()));
        return cost.serveMs > 0 ? 0 : 1;
    }
    if (part == "journal") {
        const JournalRun run = journalRun();
        std::printf("%.0f MB journal: rx4418k journal %.1f s, peak %ld KiB; the table %.2f s, "
                    "+%ld KiB\n",
                    run.megabytes, run.cliSeconds, run.cliPeakKiB, run.tableSeconds,
                    run.tableGrowthKiB);
        return run.cliPeakKiB > 0 ? 0 : 1;
    }
    if (part == "start-up") {
        const StartUp s = startUps();
        std::printf("start-up: %.1f ms, plain window %.1f ms, one label %.1f ms\n", s.tool, s.plain,
                    s.floor);
        return s.tool > 0 ? 0 : 1;
    }
    if (part == "floor") {
        std::printf("one box: %.3f ms CPU per tick\n", oneBoxCpuPerTickMs(pollSeconds));
        return 0;
    }
    if (part == "watch") {
        const StationsPolling run = oneStationPolling(pollSeconds);
        const ReferencePolling reference = mbpollPolling(pollSeconds);
        const OneShot shot = oneShots();
        std::printf("watch: %.3f ms CPU per poll; mbpoll: %.3f ms; read %.1f ms, mbpoll -1 "
                    "%.1f ms\n",
                    run.cpuPerPollMs, reference.cpuPerPollMs, shot.ours, shot.mbpoll);
        return run.polls ? 0 : 1;
    }
    if (part == "modbus-tcp") {
        const ModbusTcpRoundTrips trips = modbusTcpRoundTrips();
        std::printf("through rx4418k-sim --modbus-tcp, median / p99 / max: rx4418k-tool %s us, "
                    "libmodbus's TCP client %s us; the line timed at 9600 baud: %s us, %s us\n",
                    qPrintable(triple(trips.ours)), qPrintable(triple(trips.reference)),
                    qPrintable(triple(trips.oursTimed)), qPrintable(triple(trips.referenceTimed)));
        std::printf("read --stations 1-8 there, the whole run, median / p99 / max: --in-flight 1 "
                    "%s ms, 4 %s ms; the line timed at 9600 baud: %s ms, %s ms\n",
                    qPrintable(triple(trips.eightOne, 1)), qPrintable(triple(trips.eightFour, 1)),
                    qPrintable(triple(trips.eightOneTimed, 1)),
                    qPrintable(triple(trips.eightFourTimed, 1)));
        return trips.ours.count && trips.reference.count ? 0 : 1;
    }
    if (part == "round-trips") {
        const QString loadBefore = loadAverage();
        SimProcess sensor({"--lux", "1234"});
        const AlternatedRoundTrips trips = alternatedRoundTrips(sensor.path());
        const Spread peer = spreadOf(trips.reference);
        const Spread s = spreadOf(trips.ours);
        std::printf("round trip to the value in its box, median / p99 / max: %s us; libmodbus on "
                    "the same line, in turn: %s us; %s; to the end of the window's handling: %s "
                    "us; load average before %s, after %s\n",
                    qPrintable(triple(s)), qPrintable(triple(peer)),
                    qPrintable(ratio(s.median, peer.median)),
                    qPrintable(triple(spreadOf(trips.oursHandled))), qPrintable(loadBefore),
                    qPrintable(loadAverage()));
        std::printf("round trip through ser2net: %s us\n",
                    qPrintable(triple(spreadOf(ser2netRoundTrips()))));
        return s.count ? 0 : 1;
    }
    const PollingRun run = pollFor(pollSeconds, part == "polling-trend", dropPercent);
    std::printf("polling: %d polls, %.3f ms CPU per poll; resident %ld KiB after 2 s, peak %ld "
                "KiB in the first half, %ld KiB in the second\n",
                run.polls, run.cpuPerPollMs, run.rssStart, run.peakFirstHalf, run.peakSecondHalf);
    return run.polls ? 0 : 1;
}

} // namespace

namespace {

// The rounds the CPU figures are the medians of, each program's figure of each round.
void printRounds(const Figures &f) {
    std::printf("| %-5s | %9s | %9s | %9s | %9s | %9s | %9s |\n", "round", "window", "floor",
                "trend", "watch", "mbpoll", "C floor");
    std::printf("|%s|%s|%s|%s|%s|%s|%s|\n", QByteArray(7, '-').constData(),
                QByteArray(11, '-').constData(), QByteArray(11, '-').constData(),
                QByteArray(11, '-').constData(), QByteArray(11, '-').constData(),
                QByteArray(11, '-').constData(), QByteArray(11, '-').constData());
    const auto line = [](const QString &what, const CpuRound &r) {
        std::printf("| %-5s | %9s | %9s | %9s | %9s | %9s | %9s |\n", qPrintable(what),
                    qPrintable(number(r.window, 3, "")), qPrintable(number(r.floor, 3, "")),
                    qPrintable(number(r.windowTrend, 3, "")), qPrintable(number(r.watch, 3, "")),
                    qPrintable(number(r.mbpoll, 3, "")), qPrintable(number(r.cFloor, 3, "")));
    };
    for (std::size_t i = 0; i < f.eachRound.size(); ++i)
        line(QString::number(i + 1), f.eachRound[i]);
    line(QStringLiteral("median"), f.cpu);
    // The trend's drawing grows with the points it holds, and the longer run holds more: its
    // count is the trend's average over that run, not what it costs at a steady state.
    std::printf(
        "CPU per poll in ms. Instructions per poll (callgrind, %d polls less %d): window "
        "%s, trend open %s (growing with the points it draws), full-window floor %s, watch %s, "
        "mbpoll %s, C floor %s\n",
        kLongCount, kShortCount, qPrintable(thousands(f.instructions.window)),
        qPrintable(thousands(f.instructions.windowTrend)),
        qPrintable(thousands(f.instructions.floor)), qPrintable(thousands(f.instructions.watch)),
        qPrintable(thousands(f.instructions.mbpoll)), qPrintable(thousands(f.instructions.cFloor)));
}

struct Choice {
    int pollSeconds = 60, rounds = 3, roundSeconds = 10, polls = kLongCount;
    int dropPercent = 0;
    QString only;
    bool trend = false;
};

// The parts --only runs alone, for a profiler or a quick look.
const QStringList kParts = {
    "round-trips",  "polling",    "polling-trend", "stations", "floor", "watch",     "start-up",
    "instructions", "cpu-rounds", "window-polls",  "journal",  "serve", "modbus-tcp"};

// The command line; exits with 2 on a usage error, as the project's programs do.
Choice parseCommandLine() {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Measures rx4418k-tool against its floors and peers and prints each goal beside them. "
        "With no options: every measure, CPU rounds and instruction counts."));
    parser.addHelpOption();
    const QCommandLineOption pollSeconds(QStringLiteral("poll-seconds"),
                                         QStringLiteral("The long polling run's length (60)."),
                                         QStringLiteral("S"), QStringLiteral("60"));
    const QCommandLineOption rounds(QStringLiteral("rounds"),
                                    QStringLiteral("CPU rounds, the programs in turn (3)."),
                                    QStringLiteral("N"), QStringLiteral("3"));
    const QCommandLineOption roundSeconds(QStringLiteral("round-seconds"),
                                          QStringLiteral("Each program's run in a round (10)."),
                                          QStringLiteral("S"), QStringLiteral("10"));
    const QCommandLineOption only(QStringLiteral("only"),
                                  QStringLiteral("One part alone: %1.").arg(kParts.join(u", ")),
                                  QStringLiteral("PART"));
    const QCommandLineOption polls(QStringLiteral("polls"),
                                   QStringLiteral("window-polls: the polls to make."),
                                   QStringLiteral("N"), QString::number(kLongCount));
    const QCommandLineOption trend(QStringLiteral("trend"),
                                   QStringLiteral("window-polls: with the trend open."));
    const QCommandLineOption drop(QStringLiteral("drop"),
                                  QStringLiteral("The polling parts: the share of answers the "
                                                 "sensor holds back, each a gap (0)."),
                                  QStringLiteral("PCT"), QStringLiteral("0"));
    parser.addOptions({pollSeconds, rounds, roundSeconds, only, polls, trend, drop});
    const auto usageError = [](const QString &message) {
        std::fprintf(stderr, "rx4418k-bench: %s\n", qPrintable(message));
        std::exit(2);
    };
    if (!parser.parse(QCoreApplication::arguments()))
        usageError(parser.errorText());
    if (parser.isSet(QStringLiteral("help")))
        parser.showHelp(0);
    if (!parser.positionalArguments().isEmpty())
        usageError(QStringLiteral("unexpected argument: %1").arg(parser.positionalArguments()[0]));
    Choice choice;
    const auto positive = [&](const QCommandLineOption &option, int &into) {
        bool ok = false;
        into = parser.value(option).toInt(&ok);
        if (!ok || into < 1)
            usageError(QStringLiteral("--%1 takes a positive number").arg(option.names()[0]));
    };
    positive(pollSeconds, choice.pollSeconds);
    positive(rounds, choice.rounds);
    positive(roundSeconds, choice.roundSeconds);
    positive(polls, choice.polls);
    bool dropOk = false;
    choice.dropPercent = parser.value(drop).toInt(&dropOk);
    if (!dropOk || choice.dropPercent < 0 || choice.dropPercent > 100)
        usageError(QStringLiteral("--drop takes a share from 0 to 100"));
    choice.only = parser.value(only);
    choice.trend = parser.isSet(trend);
    if (parser.isSet(only) && !kParts.contains(choice.only))
        usageError(QStringLiteral("unknown part for --only: %1").arg(choice.only));
    return choice;
}

int runChosen(const Choice &choice) {
    if (choice.only == "window-polls")
        return windowPolls(choice.polls, choice.trend);
    if (choice.only == "instructions") {
        std::printf("load average %s\n", qPrintable(loadAverage()));
        Figures f;
        f.instructions = countInstructionsPerPoll();
        printRounds(f);
        return f.instructions.window >= 0 ? 0 : 1;
    }
    if (choice.only == "cpu-rounds") {
        Figures f;
        f.loadBefore = loadAverage();
        f.cpu = cpuRounds(choice.rounds, choice.roundSeconds, &f.eachRound);
        printRounds(f);
        std::printf("load average before %s, after %s\n", qPrintable(f.loadBefore),
                    qPrintable(loadAverage()));
        return 0;
    }
    return runOnly(choice.only.toLatin1(), choice.pollSeconds, choice.dropPercent);
}

} // namespace

int main(int argc, char *argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_NO_GLIB", "1"); // as the tool runs
    QApplication application(argc, argv);
    const Choice choice = parseCommandLine();
    if (!choice.only.isEmpty())
        return runChosen(choice);
    const Figures figures = measure(choice.pollSeconds, choice.rounds, choice.roundSeconds);
    std::printf("load average before %s, after %s\n\n", qPrintable(figures.loadBefore),
                qPrintable(figures.loadAfter));
    printMeasures(figures);
    std::printf("\n");
    printRounds(figures);
    std::printf("\n");
    printGoals(figures);
    const bool ok = figures.ours.count == std::size_t(kQueries) &&
                    figures.polling.decoded >= figures.polling.polls - 1;
    return ok ? 0 : 1;
}
