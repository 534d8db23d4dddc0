// Measures the tool on the wire: the round trip of a data query through the real window and
// QSerialPort against the virtual sensor, the same reads by libmodbus, a long polling run,
// and the line's own limit. Prints one table.
#include "gateway.h"
#include "harness.h"
#include "link/qt_serial_component.h"
#include "operator_install.h"
#include "sim_process.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <sys/resource.h>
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
// from an idle window.
std::vector<double> roundTripsOn(Harness &h, seriallink::SerialComponent &comm,
                                 int queries = kQueries) {
    QPushButton *once = h.window().button(QStringLiteral("comDoOnce"));
    QEventLoop loop;
    QObject::connect(&comm, &seriallink::SerialComponent::OnComm, &loop, &QEventLoop::quit);
    // A reply that never comes ends the run with what was measured, not the bench.
    QTimer giveUp;
    giveUp.setSingleShot(true);
    QObject::connect(&giveUp, &QTimer::timeout, &loop, &QEventLoop::quit);
    std::vector<double> samples;
    for (int i = 0; i < queries + 50; ++i) {
        h.edit(QStringLiteral("txtValue(0)"))->clear();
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
        if (i >= 50) // the first ones warm the caches
            samples.push_back(micros(end - start));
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

// The same clicks through a gateway: the window's port 1 is its tcp:// address.
std::vector<double> gatewayRoundTrips(const QString &address) {
    testsupport::GatewayTool tool(address);
    return roundTripsOn(tool.h, tool.comm);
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

std::vector<double> libmodbusRoundTrips(const QString &device, int queries = kQueries) {
    std::vector<double> samples;
#ifdef HAVE_LIBMODBUS
    modbus_t *ctx = modbus_new_rtu(device.toLocal8Bit().constData(), 9600, 'N', 8, 1);
    if (!ctx || modbus_set_slave(ctx, 1) != 0 || modbus_connect(ctx) != 0) {
        std::fprintf(stderr, "libmodbus could not open %s\n", qPrintable(device));
        return samples;
    }
    modbus_set_response_timeout(ctx, 1, 0);
    for (int i = 0; i < queries + 50; ++i) {
        std::uint16_t value = 0;
        const auto start = Clock::now();
        const int read = modbus_read_registers(ctx, 0, 1, &value);
        const auto end = Clock::now();
        if (read != 1 || value != 1234) {
            std::fprintf(stderr, "libmodbus read %d failed\n", i);
            break;
        }
        if (i >= 50)
            samples.push_back(micros(end - start));
    }
    modbus_close(ctx);
    modbus_free(ctx);
#else
    Q_UNUSED(device);
    Q_UNUSED(queries);
#endif
    return samples;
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
    double tool = -1, floor = -1;
};

// The tool starts as an operator starts it: its settings file beside it, naming a port with a
// sensor on it.
StartUp startUps() {
    SimProcess sensor({"--lux", "1234"});
    const testsupport::OperatorInstall tool(QStringLiteral(RX4418K_TOOL_PATH), sensor.path());
    if (!tool.ready())
        return {};
    return {startUpMs(tool.program(), tool.environment()),
            startUpMs(QStringLiteral(MINIMAL_WINDOW_PATH), tool.environment())};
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

void goalHeader() {
    std::printf("| %-34s | %14s | %26s | %8s | %-15s | %-4s |\n", "goal", "rx4418k-tool", "peer",
                "ratio", "aim", "met");
    std::printf("|%s|%s|%s|%s|%s|%s|\n", QByteArray(36, '-').constData(),
                QByteArray(16, '-').constData(), QByteArray(28, '-').constData(),
                QByteArray(10, '-').constData(), QByteArray(17, '-').constData(),
                QByteArray(6, '-').constData());
}

void goal(const char *what, const QString &ours, const QString &peer, const QString &ratio,
          const char *aim, bool met) {
    std::printf("| %-34s | %14s | %26s | %8s | %-15s | %-4s |\n", what, qPrintable(ours),
                qPrintable(peer), qPrintable(ratio), aim, met ? "yes" : "no");
}

QString triple(const Spread &s) {
    if (s.count == 0)
        return QStringLiteral("n/a");
    return QStringLiteral("%1 / %2 / %3")
        .arg(s.median, 0, 'f', 0)
        .arg(s.p99, 0, 'f', 0)
        .arg(s.max, 0, 'f', 0);
}

} // namespace

namespace {

// Everything the two tables show, measured once.
struct Figures {
    int pollSeconds = 60;
    Spread ours, reference;           // one instant pty line, taken in turn
    Spread oursTimed, referenceTimed; // one line timed at 9600 baud, taken in turn
    Spread ser2net, simTcp; // through a gateway: ser2net before the pty, rx4418k-sim --tcp
    PollingRun polling;
    PollingRun pollingWithTrend; // the same with the trend open beside the window
    ReferencePolling reference50;
    double scan = -1;
    StationsPolling stations;
    StationsPolling oneStation;    // rx4418k watch beside mbpoll
    OneShot oneShot;               // rx4418k read beside mbpoll -1
    double floorCpuPerTickMs = -1; // the one-box floor
    StartUp startUp;
    // The spread compared over runs of one length: a longer run meets more of the machine's
    // hiccups. Ours from after the first two seconds, as many intervals as mbpoll's.
    Spread oursLikeMbpoll;
};

Figures measure(int pollSeconds) {
    Figures f;
    f.pollSeconds = pollSeconds;
    {
        // Both masters on the same line, one after the other, so neither meets another's
        // sensor or line timing.
        SimProcess sensor({"--lux", "1234"});
        f.reference = spreadOf(libmodbusRoundTrips(sensor.path()));
        f.ours = spreadOf(ourRoundTrips(sensor.path()));
    }
    {
        SimProcess timed({"--line", "--baud", "9600", "--lux", "1234"});
        f.referenceTimed = spreadOf(libmodbusRoundTrips(timed.path(), kTimedQueries));
        f.oursTimed = spreadOf(ourRoundTrips(timed.path(), kTimedQueries));
    }
    f.ser2net = spreadOf(ser2netRoundTrips());
    SimProcess tcpSensor({"--tcp", "127.0.0.1:0", "--lux", "1234"});
    f.simTcp = spreadOf(gatewayRoundTrips(tcpSensor.path()));
    f.polling = pollFor(pollSeconds);
    f.pollingWithTrend = pollFor(std::min(pollSeconds, 30), true);
    f.reference50 = mbpollPolling(std::min(pollSeconds, 30));
    f.scan = scanSeconds();
    f.stations = stationsPolling(std::min(pollSeconds, 30));
    f.oneStation = oneStationPolling(std::min(pollSeconds, 30));
    f.oneShot = oneShots();
    f.floorCpuPerTickMs = oneBoxCpuPerTickMs(std::min(pollSeconds, 30));
    f.startUp = startUps();
    const std::vector<double> &samples = f.polling.intervalSamples;
    const std::size_t from = std::min<std::size_t>(40, samples.size());
    const std::size_t length = std::min(f.reference50.intervals.count, samples.size() - from);
    f.oursLikeMbpoll = spreadOf(
        {samples.begin() + std::ptrdiff_t(from), samples.begin() + std::ptrdiff_t(from + length)});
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
        QStringLiteral("%1 (one label)").arg(f.startUp.floor, 0, 'f', 1), "ms");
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
    goal("1. window CPU per poll", number(f.polling.cpuPerPollMs, 3, "ms"),
         QStringLiteral("%1 (one box)").arg(number(f.floorCpuPerTickMs, 3, "ms")),
         ratio(f.polling.cpuPerPollMs, f.floorCpuPerTickMs), "<= 1.2 x floor",
         within(f.polling.cpuPerPollMs, f.floorCpuPerTickMs, 1.2));
    goal("2. round trip, median", number(f.ours.median, 0, "us"),
         QStringLiteral("%1 (libmodbus)").arg(number(f.reference.median, 0, "us")),
         ratio(f.ours.median, f.reference.median), "<= 2 x the peer",
         f.reference.count && f.ours.median <= 2 * f.reference.median);
    goal("2. round trip, p99", number(f.ours.p99, 0, "us"),
         QStringLiteral("%1 (libmodbus)").arg(number(f.reference.p99, 0, "us")),
         ratio(f.ours.p99, f.reference.p99), "< 500 us", f.ours.count && f.ours.p99 < 500);
    goal("3. start-up to the first paint", number(f.startUp.tool, 1, "ms"),
         QStringLiteral("%1 (one label)").arg(number(f.startUp.floor, 1, "ms")),
         ratio(f.startUp.tool, f.startUp.floor), "<= 2 x floor",
         within(f.startUp.tool, f.startUp.floor, 2));
    goal("4. watch CPU per poll", number(f.oneStation.cpuPerPollMs, 3, "ms"),
         QStringLiteral("%1 (mbpoll)").arg(number(f.reference50.cpuPerPollMs, 3, "ms")),
         ratio(f.oneStation.cpuPerPollMs, f.reference50.cpuPerPollMs), "<= the peer's",
         within(f.oneStation.cpuPerPollMs, f.reference50.cpuPerPollMs, 1));
    goal("4. read, start to exit", number(f.oneShot.ours, 1, "ms"),
         QStringLiteral("%1 (mbpoll -1)").arg(number(f.oneShot.mbpoll, 1, "ms")),
         ratio(f.oneShot.ours, f.oneShot.mbpoll), "beside the peer", f.oneShot.ours > 0);
    goal("5. window + trend CPU per poll", number(f.pollingWithTrend.cpuPerPollMs, 3, "ms"),
         QStringLiteral("%1 (one box)").arg(number(f.floorCpuPerTickMs, 3, "ms")),
         ratio(f.pollingWithTrend.cpuPerPollMs, f.floorCpuPerTickMs), "<= 1.5 x floor",
         within(f.pollingWithTrend.cpuPerPollMs, f.floorCpuPerTickMs, 1.5));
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
}

// One part alone, for a profiler: "round-trips", "polling", "polling-trend" (the trend open),
// "stations", "floor" (the one-box floor), "watch" (rx4418k watch and read beside mbpoll) or
// "start-up". The polling parts take dropPercent (--drop) for a sensor that leaves gaps.
int runOnly(const QByteArray &part, int pollSeconds, int dropPercent) {
    if (part == "stations") {
        const StationsPolling run = stationsPolling(pollSeconds);
        const ReferencePolling reference = mbpollPolling(pollSeconds);
        std::printf("watch --stations 1,2,3: %lld polls, %.3f ms CPU per station polled; mbpoll, "
                    "one station: %.3f ms\n",
                    run.polls, run.cpuPerPollMs, reference.cpuPerPollMs);
        return run.polls ? 0 : 1;
    }
    if (part == "start-up") {
        const StartUp s = startUps();
        std::printf("start-up: %.1f ms, one label %.1f ms\n", s.tool, s.floor);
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
    if (part == "round-trips") {
        SimProcess sensor({"--lux", "1234"});
        const Spread peer = spreadOf(libmodbusRoundTrips(sensor.path()));
        const Spread s = spreadOf(ourRoundTrips(sensor.path()));
        std::printf("round trip: %s us; libmodbus on the same line: %s us\n", qPrintable(triple(s)),
                    qPrintable(triple(peer)));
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

int main(int argc, char *argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_NO_GLIB", "1"); // as the tool runs
    QApplication application(argc, argv);
    int pollSeconds = 60;
    int dropPercent = 0;
    QByteArray only;
    for (int i = 1; i + 1 < argc; ++i) {
        if (QByteArray(argv[i]) == "--poll-seconds")
            pollSeconds = std::max(1, QByteArray(argv[i + 1]).toInt());
        if (QByteArray(argv[i]) == "--only")
            only = argv[i + 1];
        if (QByteArray(argv[i]) == "--drop")
            dropPercent = std::clamp(QByteArray(argv[i + 1]).toInt(), 0, 100);
    }
    if (only == "round-trips" || only == "polling" || only == "polling-trend" ||
        only == "stations" || only == "floor" || only == "watch" || only == "start-up")
        return runOnly(only, pollSeconds, dropPercent);
    const Figures figures = measure(pollSeconds);
    printMeasures(figures);
    std::printf("\n");
    printGoals(figures);
    const bool ok = figures.ours.count == std::size_t(kQueries) &&
                    figures.polling.decoded >= figures.polling.polls - 1;
    return ok ? 0 : 1;
}
