#include "harness.h"
#include "program_run.h"
#include "pty_pair.h"
#include "sim_process.h"

#include <QFile>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <chrono>
#include <deque>
#include <modbus.h>
#include <poll.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;
using testsupport::ProgramRun;
using testsupport::PtyPair;
using testsupport::SimProcess;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kLux = 4321;

// A libmodbus slave behind a wire that carries each byte in its 10 bit times at the line's rate,
// half-duplex as RS-485 is: the request reaches the slave as it leaves the wire, and the
// slave's answer starts its turnaround after the request's last byte (or as soon as libmodbus
// has it, should that take longer). The slave holds the sensor's registers: the six of the data
// query, and a parameter written at 0x0A01 + row reads back at row + 1, as the sensor has it.
class TimedStandardSlave {
public:
    TimedStandardSlave(int baud, std::chrono::microseconds turnaround)
        : m_character(std::chrono::nanoseconds(10'000'000'000LL / baud)), m_turnaround(turnaround) {
        m_ctx = modbus_new_rtu(m_slaveLine.slavePath().toLocal8Bit().constData(), baud, 'N', 8, 1);
        if (!m_ctx || modbus_connect(m_ctx) != 0)
            return;
        modbus_set_slave(m_ctx, 1);
        modbus_set_indication_timeout(m_ctx, 0, 100'000);
        m_registers = modbus_mapping_new(0, 0, 0x0B01, 0);
        const uint16_t values[] = {kLux, 10000, 500, 700, 3500, 65535};
        std::copy(std::begin(values), std::end(values), m_registers->tab_registers);
        m_server = std::thread([this] { serve(); });
        m_wire = std::thread([this] { carry(); });
    }
    ~TimedStandardSlave() {
        m_stop = true;
        if (m_server.joinable())
            m_server.join();
        if (m_wire.joinable())
            m_wire.join();
        if (m_registers)
            modbus_mapping_free(m_registers);
        if (m_ctx) {
            modbus_close(m_ctx);
            modbus_free(m_ctx);
        }
    }
    TimedStandardSlave(const TimedStandardSlave &) = delete;
    TimedStandardSlave &operator=(const TimedStandardSlave &) = delete;

    bool isRunning() const { return m_server.joinable(); }
    QString path() const { return m_toolLine.slavePath(); }

private:
    struct Due {
        Clock::time_point at;
        char byte;
        int to;
    };

    void serve() {
        uint8_t request[MODBUS_RTU_MAX_ADU_LENGTH];
        while (!m_stop) {
            const int length = modbus_receive(m_ctx, request);
            if (length <= 0 || modbus_reply(m_ctx, request, length, m_registers) <= 0)
                continue;
            const int reg = request[2] << 8 | request[3];
            if (request[1] == 0x06 && reg > 0x0A00 && reg <= 0x0A05)
                m_registers->tab_registers[reg - 0x0A00] = m_registers->tab_registers[reg];
        }
    }

    // Bytes from either side go onto the wire behind what it still carries and reach the other
    // side when their last bit is in.
    void carry() {
        pollfd sides[] = {{m_toolLine.masterFd(), POLLIN, 0}, {m_slaveLine.masterFd(), POLLIN, 0}};
        while (!m_stop) {
            ::poll(sides, 2, timeToNext());
            const auto now = Clock::now();
            if (sides[0].revents & POLLIN)
                put(sides[0].fd, m_slaveLine.masterFd(), std::max(now, m_wireFree));
            if (sides[1].revents & POLLIN)
                put(sides[1].fd, m_toolLine.masterFd(),
                    std::max({now, m_requestEnd + m_turnaround, m_wireFree}));
            deliverDue();
        }
    }

    void put(int from, int to, Clock::time_point start) {
        char bytes[256];
        const ssize_t length = ::read(from, bytes, sizeof bytes);
        for (ssize_t i = 0; i < length; ++i)
            m_due.push_back({start + m_character * (i + 1), bytes[i], to});
        if (length > 0)
            m_wireFree = start + m_character * length;
        if (length > 0 && to == m_slaveLine.masterFd())
            m_requestEnd = m_wireFree;
    }

    int timeToNext() const {
        if (m_due.empty())
            return 20;
        const auto wait = m_due.front().at - Clock::now();
        return int(std::clamp<long long>(std::chrono::ceil<std::chrono::milliseconds>(wait).count(),
                                         0, 20));
    }

    void deliverDue() {
        while (!m_due.empty() && m_due.front().at <= Clock::now()) {
            const Due due = m_due.front();
            m_due.pop_front();
            if (::write(due.to, &due.byte, 1) != 1)
                qWarning("wire: a byte was not delivered");
        }
    }

    PtyPair m_toolLine, m_slaveLine;
    std::chrono::nanoseconds m_character;
    std::chrono::microseconds m_turnaround;
    modbus_t *m_ctx = nullptr;
    modbus_mapping_t *m_registers = nullptr;
    std::atomic<bool> m_stop = false;
    std::deque<Due> m_due;
    Clock::time_point m_wireFree{}, m_requestEnd{};
    std::thread m_server, m_wire;
};

// A slave that answers promptly, on a line timed at its rate: the virtual sensor (two of them,
// stations 1 and 2) or the libmodbus slave (station 1).
class PromptSlave {
public:
    PromptSlave(const QString &peer, int baud, double turnaroundMs) {
        const QString turnaround = QString::number(turnaroundMs);
        if (peer == u"sim") {
            const QString spec = QStringLiteral(":prompt,turnaround=") + turnaround;
            m_sim = std::make_unique<SimProcess>(
                QStringList{"--line", "--baud", QString::number(baud), "--lux",
                            QString::number(kLux), "--sensor", "1" + spec, "--sensor", "2" + spec});
            m_stations = QStringLiteral("1,2");
        } else {
            m_libmodbus = std::make_unique<TimedStandardSlave>(
                baud, std::chrono::microseconds(qRound(turnaroundMs * 1000)));
            m_stations = QStringLiteral("1");
        }
    }
    QString path() const {
        if (m_sim)
            return m_sim->path();
        return m_libmodbus->isRunning() ? m_libmodbus->path() : QString();
    }
    QString stations() const { return m_stations; }

private:
    std::unique_ptr<SimProcess> m_sim;
    std::unique_ptr<TimedStandardSlave> m_libmodbus;
    QString m_stations;
};

} // namespace

// Slaves that answer as soon as the request has left the wire, or a few milliseconds after, as
// libmodbus and pymodbus slaves and many field devices do: every reply is taken, by every
// command and by the window, whether the pseudo-terminal is named by its /dev/pts path or
// reached through a link to it.
class TestQuickSlaves : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void everyReplyIsTaken_data();
    void everyReplyIsTaken();
    void socatLinkNameTakesInstantReplies();
    void promptSensorAnswersWithoutTheSilence();
    void scanWaitsForAReplyThatHasBegun_data();
    void scanWaitsForAReplyThatHasBegun();

private:
    ProgramRun cli(const QString &port, int baud, const QStringList &arguments);
    void commandsTakeEveryReply(const QString &port, int baud, const QString &stations);
    void windowTakesEveryReply(const QString &port, int baud);
    QTemporaryDir m_config; // the CLI's settings and journal, away from the user's
    const QString m_program = m_config.filePath(QStringLiteral("rx4418k"));
};

// A copy of its own, whose settings and journal are beside it, away from the build's.
void TestQuickSlaves::initTestCase() {
    QVERIFY(m_config.isValid());
    QVERIFY(QFile::copy(QStringLiteral(RX4418K_CLI_PATH), m_program));
}

ProgramRun TestQuickSlaves::cli(const QString &port, int baud, const QStringList &arguments) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_config.path());
    process.setProcessEnvironment(environment);
    process.start(m_program,
                  QStringList{"--port", port, "--baud", QString::number(baud)} + arguments);
    return testsupport::finishProgram(process, 30000);
}

void TestQuickSlaves::everyReplyIsTaken_data() {
    QTest::addColumn<QString>("peer");
    QTest::addColumn<int>("baud");
    QTest::addColumn<double>("turnaroundMs");
    for (const char *peer : {"sim", "libmodbus"}) {
        for (int baud : {9600, 19200}) {
            for (double turnaround : {0.2, 1.0, 3.0, 30.0})
                QTest::addRow("%s %d baud, %g ms", peer, baud, turnaround)
                    << QString::fromLatin1(peer) << baud << turnaround;
        }
    }
}

void TestQuickSlaves::everyReplyIsTaken() {
    QFETCH(QString, peer);
    QFETCH(int, baud);
    QFETCH(double, turnaroundMs);
    PromptSlave slave(peer, baud, turnaroundMs);
    QVERIFY(!slave.path().isEmpty());
    QTemporaryDir links;
    const QString link = links.filePath(QStringLiteral("ttyV0"));
    QVERIFY(QFile::link(slave.path(), link));
    for (const QString &port : {slave.path(), link}) {
        commandsTakeEveryReply(port, baud, slave.stations());
        if (QTest::currentTestFailed())
            return;
        windowTakesEveryReply(port, baud);
        if (QTest::currentTestFailed())
            return;
    }
}

void TestQuickSlaves::commandsTakeEveryReply(const QString &port, int baud,
                                             const QString &stations) {
    const QList<std::pair<QStringList, QString>> commands = {
        {{"read", "--all"}, QStringLiteral("lux %1\nscale 1.0000\noffset 500\n").arg(kLux)},
        {{"get", "offset"}, QStringLiteral("500\n")},
        {{"set", "offset", "321"}, QStringLiteral("321\n")},
        {{"get", "offset"}, QStringLiteral("321\n")},
        {{"set", "offset", "500"}, QStringLiteral("500\n")},
        {{"scan", "--bauds", QString::number(baud), "--stations", "1-2"},
         QStringLiteral("baud %1 station 1 lux %2\n").arg(baud).arg(kLux)},
    };
    for (const auto &[arguments, out] : commands) {
        const ProgramRun run = cli(port, baud, arguments);
        QVERIFY2(run.status == 0 && run.out.startsWith(out),
                 qPrintable(QStringLiteral("%1 on %2: status %3\n%4%5")
                                .arg(arguments.join(u' '), port)
                                .arg(run.status)
                                .arg(run.out, run.err)));
    }
    const ProgramRun watched = cli(port, baud, {"watch", "--period", "100", "--count", "5"});
    QCOMPARE(watched.status, 0);
    QCOMPARE(watched.out.count(QStringLiteral(" %1 ok").arg(kLux)), 5);
    const QStringList each = stations.split(u',');
    const ProgramRun round =
        cli(port, baud, {"watch", "--period", "200", "--count", "3", "--stations", stations});
    QCOMPARE(round.status, 0);
    QCOMPARE(round.out.count(QStringLiteral(" %1 ok").arg(kLux)), 3 * each.size());
}

// The window polls every 100 ms: each request gets its own reply, one reply counted a poll.
void TestQuickSlaves::windowTakesEveryReply(const QString &port, int baud) {
    testsupport::DeviceTool tool(port, std::int16_t(baud));
    testsupport::Harness &h = tool.h;
    QVERIFY(h.state().PortReady);
    h.setText(QStringLiteral("txtTimerSet"), QStringLiteral("100"));
    QSignalSpy events(&tool.comm, &seriallink::SerialComponent::bytesArrived);
    h.click(QStringLiteral("cmdOneM"));
    while (h.text(QStringLiteral("lblCounter")).toInt() < 8 && h.messages.shown.isEmpty())
        events.wait(200);
    h.click(QStringLiteral("cmdStopOnce"));
    QTRY_VERIFY(!h.session.transactions().awaitingReply());
    QVERIFY(h.messages.shown.isEmpty());
    QCOMPARE(h.text(QStringLiteral("lblErrCounter")), h.text(QStringLiteral("lblCounter")));
    QCOMPARE(h.text(QStringLiteral("txtValue(0)")), QString::number(kLux));
    QCOMPARE(h.frontLamp(), QStringLiteral("green"));
}

// socat's usual way to make a pseudo-terminal for a Modbus tool: a link name in front of it,
// here bridged to the virtual sensor answering at once.
void TestQuickSlaves::socatLinkNameTakesInstantReplies() {
    const QString socat = QStandardPaths::findExecutable(QStringLiteral("socat"));
    if (socat.isEmpty())
        QSKIP("socat is not installed (scripts/test installs it)");
    SimProcess sensor({"--lux", QString::number(kLux)});
    QVERIFY(!sensor.path().isEmpty());
    QTemporaryDir links;
    const QString link = links.filePath(QStringLiteral("ttyV0"));
    QProcess bridge;
    bridge.start(socat, {"pty,raw,echo=0,link=" + link, sensor.path() + ",raw,echo=0"});
    QVERIFY(bridge.waitForStarted());
    QTRY_VERIFY(QFile::exists(link));
    const ProgramRun read = cli(link, 9600, {"read", "--all"});
    QCOMPARE(read.status, 0);
    QVERIFY2(read.out.startsWith(QStringLiteral("lux %1\n").arg(kLux)), qPrintable(read.err));
    const ProgramRun watched = cli(link, 9600, {"watch", "--period", "50", "--count", "20"});
    QCOMPARE(watched.status, 0);
    QCOMPARE(watched.out.count(QStringLiteral(" %1 ok").arg(kLux)), 20);
    bridge.terminate();
    QVERIFY(bridge.waitForFinished(5000));
}

// The median response time of a station in watch's summary, in ms; -1 when it is not there.
static double medianResponse(const QString &summary, int station) {
    static const QRegularExpression median(QStringLiteral("response median ([0-9.]+) ms"));
    for (const QString &line : summary.split(u'\n')) {
        if (line.startsWith(QStringLiteral("station %1:").arg(station)))
            return median.match(line).captured(1).toDouble();
    }
    return -1;
}

// On one timed line at 9600 baud, two sensors with a 0.2 ms turnaround: station 1 prompt,
// station 2 waiting for the 3.5-character silence (4 ms). The first byte of the waiting one's
// answer is in at least 8.3 + 4 + 0.2 + 1 ms after the request was handed over (watch's
// response time), the prompt one's about 4 ms sooner.
void TestQuickSlaves::promptSensorAnswersWithoutTheSilence() {
    SimProcess sensors({"--line", "--lux", QString::number(kLux), "--sensor",
                        "1:prompt,turnaround=0.2", "--sensor", "2:turnaround=0.2"});
    QVERIFY(!sensors.path().isEmpty());
    const ProgramRun run = cli(sensors.path(), 9600,
                               {"watch", "--period", "100", "--count", "10", "--stations", "1,2"});
    QCOMPARE(run.status, 0);
    const double prompt = medianResponse(run.err, 1), waiting = medianResponse(run.err, 2);
    QVERIFY2(waiting >= 13.5, qPrintable(run.err));
    QVERIFY2(prompt > 0 && prompt < waiting - 2.5, qPrintable(run.err));
}

void TestQuickSlaves::scanWaitsForAReplyThatHasBegun_data() {
    QTest::addColumn<double>("turnaroundMs");
    QTest::newRow("90 ms") << 90.0;
    QTest::newRow("99 ms") << 99.0;
}

// With the default 100 ms probe, a sensor whose reply begins 90 or 99 ms after its probe has
// left the wire is found: the probe time bounds the reply's first byte, the rest gets its own
// wire time. Station 2's probe follows at once: a reply still coming would collide with it.
// The virtual sensor keeps the time: on a machine so busy that it takes the request in some
// milliseconds late, its whole answer comes late, so a miss is tried again, twice at most.
// Without the first-byte bound every try misses (the first byte of a reply begun at 99 ms is
// in at 100 ms and more).
void TestQuickSlaves::scanWaitsForAReplyThatHasBegun() {
    QFETCH(double, turnaroundMs);
    constexpr int kTries = 3;
    QString seen;
    for (int attempt = 1; attempt <= kTries; ++attempt) {
        SimProcess sensor({"--line", "--log", "--lux", QString::number(kLux), "--sensor",
                           "1:prompt,turnaround=" + QString::number(turnaroundMs)});
        QVERIFY(!sensor.path().isEmpty());
        const ProgramRun run =
            cli(sensor.path(), 9600, {"scan", "--bauds", "9600", "--stations", "1-2"});
        if (run.status == 0) {
            QCOMPARE(run.out, QStringLiteral("baud 9600 station 1 lux %1\n").arg(kLux));
            return;
        }
        seen += run.out + run.err + sensor.log();
    }
    QFAIL(qPrintable(seen));
}

QTEST_MAIN(TestQuickSlaves)
#include "tst_quick_slaves.moc"
