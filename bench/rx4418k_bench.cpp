// Measures the tool on the wire: the round trip of a data query through the real window and
// QSerialPort against the virtual sensor, the same reads by libmodbus, a long polling run,
// and the line's own limit. Prints one table.
#include "harness.h"
#include "link/qt_serial_component.h"
#include "sim_process.h"

#include <QApplication>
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
constexpr int kReplyBytes = 7; // one register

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

// User and system CPU seconds of another process so far, from /proc/<pid>/stat; -1 when
// unreadable.
double processCpuSeconds(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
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

using Tool = testsupport::DeviceTool;

// Click of comDoOnce to the value decoded into txtValue(0), one query after the other, each
// from an idle window.
std::vector<double> ourRoundTrips(const QString &device) {
    Tool tool(device);
    QPushButton *once = tool.h.window().button(QStringLiteral("comDoOnce"));
    QEventLoop loop;
    QObject::connect(&tool.comm, &seriallink::SerialComponent::OnComm, &loop, &QEventLoop::quit);
    std::vector<double> samples;
    for (int i = 0; i < kQueries + 50; ++i) {
        tool.h.edit(QStringLiteral("txtValue(0)"))->clear();
        const auto start = Clock::now();
        once->click();
        loop.exec();
        const auto end = Clock::now();
        if (tool.h.text(QStringLiteral("txtValue(0)")) != u"1234") {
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

std::vector<double> libmodbusRoundTrips(const QString &device) {
    std::vector<double> samples;
#ifdef HAVE_LIBMODBUS
    modbus_t *ctx = modbus_new_rtu(device.toLocal8Bit().constData(), 9600, 'N', 8, 1);
    if (!ctx || modbus_set_slave(ctx, 1) != 0 || modbus_connect(ctx) != 0) {
        std::fprintf(stderr, "libmodbus could not open %s\n", qPrintable(device));
        return samples;
    }
    modbus_set_response_timeout(ctx, 1, 0);
    for (int i = 0; i < kQueries + 50; ++i) {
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
    double cpu = 0;
    long rssStart = 0, rssEnd = 0;
    Spread intervals;
};

// Memory and CPU are taken after two seconds of polling, once fonts and first layouts are
// in: what grows after that would grow without end.
PollingRun pollFor(int seconds) {
    SimProcess sensor({"--log"});
    Tool tool(sensor.path());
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
    runFor(std::chrono::seconds(seconds));
    run.cpu = cpuSeconds() - cpuStart;
    run.rssEnd = residentKiB();
    tool.h.click(QStringLiteral("cmdStopOnce"));
    runFor(std::chrono::milliseconds(100)); // the last reply on its way
    run.polls = tool.h.text(QStringLiteral("lblCounter")).toInt() - 1;
    run.decoded = tool.h.state().ReplyCount - 1;
    run.intervals = spreadOf(requestIntervalsMs(sensor.log()));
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

void row(const char *what, const QString &ours, const QString &reference, const char *unit) {
    std::printf("| %-40s | %24s | %24s | %-6s |\n", what, qPrintable(ours), qPrintable(reference),
                unit);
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

int main(int argc, char *argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_NO_GLIB", "1"); // as the tool runs
    QApplication application(argc, argv);
    int pollSeconds = 60;
    QByteArray only; // for a profiler: "round-trips" or "polling" runs that part alone
    for (int i = 1; i + 1 < argc; ++i) {
        if (QByteArray(argv[i]) == "--poll-seconds")
            pollSeconds = std::max(1, QByteArray(argv[i + 1]).toInt());
        if (QByteArray(argv[i]) == "--only")
            only = argv[i + 1];
    }
    if (only == "round-trips") {
        SimProcess sensor({"--lux", "1234"});
        const Spread s = spreadOf(ourRoundTrips(sensor.path()));
        std::printf("round trip: %s us\n", qPrintable(triple(s)));
        return s.count ? 0 : 1;
    }
    if (only == "polling") {
        const PollingRun run = pollFor(pollSeconds);
        std::printf("polling: %d polls, %.3f ms CPU per poll\n", run.polls,
                    run.cpu * 1000 / (pollSeconds * 1000.0 / 50));
        return run.polls ? 0 : 1;
    }

    SimProcess ourSensor({"--lux", "1234"});
    SimProcess referenceSensor({"--lux", "1234"});
    const Spread ours = spreadOf(ourRoundTrips(ourSensor.path()));
    const Spread reference = spreadOf(libmodbusRoundTrips(referenceSensor.path()));
    const PollingRun polling = pollFor(pollSeconds);
    const ReferencePolling reference50 = mbpollPolling(std::min(pollSeconds, 10));
    const double scan = scanSeconds();
    const Spread &mbpoll = reference50.intervals;

    std::printf("| %-40s | %24s | %24s | %-6s |\n", "measure", "rx4418k-tool", "libmodbus", "unit");
    std::printf("|%s|%s|%s|%s|\n", QByteArray(42, '-').constData(), QByteArray(26, '-').constData(),
                QByteArray(26, '-').constData(), QByteArray(8, '-').constData());
    row("round trip, pty: median / p99 / max", triple(ours), triple(reference), "us");
    row("round trip ratio at the median",
        reference.count ? QString::number(ours.median / reference.median, 'f', 2) : "n/a", "1.00",
        "x");
    row(qPrintable(QStringLiteral("polling 50 ms, 2 + %1 s: polls / decoded").arg(pollSeconds)),
        QStringLiteral("%1 / %2").arg(polling.polls).arg(polling.decoded), "", "");
    row(qPrintable(QStringLiteral("polling: CPU seconds in %1 s").arg(pollSeconds)),
        QString::number(polling.cpu, 'f', 2), "", "s");
    row("polling: CPU per poll",
        QString::number(polling.cpu * 1000 / (pollSeconds * 1000.0 / 50), 'f', 3),
        reference50.cpuPerPollMs >= 0
            ? QStringLiteral("%1 (mbpoll)").arg(reference50.cpuPerPollMs, 0, 'f', 3)
            : QStringLiteral("n/a"),
        "ms");
    row("polling: resident memory after 2 s / end",
        QStringLiteral("%1 / %2").arg(polling.rssStart).arg(polling.rssEnd), "", "KiB");
    row("polling interval: mean / std dev",
        QStringLiteral("%1 / %2")
            .arg(polling.intervals.mean, 0, 'f', 3)
            .arg(polling.intervals.stddev, 0, 'f', 3),
        mbpoll.count ? QStringLiteral("%1 / %2 (mbpoll)")
                           .arg(mbpoll.mean, 0, 'f', 3)
                           .arg(mbpoll.stddev, 0, 'f', 3)
                     : QStringLiteral("n/a"),
        "ms");
    // A generic master waits its fixed second at every station that does not answer.
    row("scan 1-247 at 9600 baud, timed line",
        scan >= 0 ? QString::number(scan, 'f', 1) : "not found",
        QStringLiteral("%1 (fixed 1 s time-out)").arg(246.0 + scan / 247, 0, 'f', 1), "s");
    row("scan 1-247 at 9600 baud: wire limit", QString::number(247 * (8 + 7) * 10.0 / 9600, 'f', 1),
        QString::number(247 * (8 + 7) * 10.0 / 9600, 'f', 1), "s");
    for (int baud : {9600, 19200}) {
        const double wire = (8 + kReplyBytes) * 10.0 / baud * 1e6;
        row(qPrintable(QStringLiteral("wire limit at %1 baud (8 + 7 bytes)").arg(baud)),
            QString::number(wire, 'f', 0), QString::number(wire, 'f', 0), "us");
    }
    const bool ok = ours.count == std::size_t(kQueries) && polling.decoded >= polling.polls - 1;
    return ok ? 0 : 1;
}
