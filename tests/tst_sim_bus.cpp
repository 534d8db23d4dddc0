#include "codec/frame.h"
#include "custom_rate.h"
#include "sim_process.h"

#include <QRegularExpression>
#include <QTest>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <memory>
#include <modbus.h>
#include <optional>
#include <poll.h>
#include <thread>
#include <unistd.h>

using testsupport::SimProcess;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kLineRate = 9600;
// Where this process must act at a moment of its own (a gap inside a request, a request right
// behind a reply or into one), the bus runs at this rate: its characters are long against how
// late a busy machine may run a process (a 2-character gap is 18 ms, a 7-byte reply 58 ms).
constexpr int kSlowRate = 1200;
// How many times a gap the machine did not make (the sensor's log tells) is tried again.
constexpr int kGapTries = 10;

// Sleeps most of the way, then spins: a gap of half a character is 0.57 ms.
void until(Clock::time_point when) {
    const auto early = when - std::chrono::milliseconds(1);
    if (Clock::now() < early)
        std::this_thread::sleep_until(early);
    while (Clock::now() < when) {
    }
}

Clock::duration ticks(std::chrono::duration<double> time) {
    return std::chrono::duration_cast<Clock::duration>(time);
}

// The log's time of day, in seconds.
double logSeconds(const QString &line) {
    const QStringList parts = line.section(u' ', 0, 0).split(u':');
    return parts.size() == 3 ? parts[0].toInt() * 3600 + parts[1].toInt() * 60 + parts[2].toDouble()
                             : -1;
}

// The sensor's own times from the end of a request's silence to its answer's first byte, for
// each answer of `station` in these log lines.
std::vector<double> loggedTurnarounds(const QStringList &lines, int station) {
    const QString prefix = QStringLiteral("%1 ").arg(station, 2, 16, QLatin1Char('0')).toUpper();
    std::vector<double> times;
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        const QString heard = lines[i].section(u' ', 1).trimmed();
        const QString told = lines[i + 1].section(u' ', 1).trimmed();
        if (heard.startsWith(QStringLiteral("in ")) && told.startsWith(QStringLiteral("out ")) &&
            heard.mid(3).trimmed().startsWith(prefix) && told.mid(4).startsWith(prefix))
            times.push_back((logSeconds(lines[i + 1]) - logSeconds(lines[i])) * 1000);
    }
    return times;
}

// The gap the sensor found inside the frame it discarded, in characters; none when it found
// none (the machine ran the halves together, or so late that they became two frames).
std::optional<double> loggedGap(const QString &log) {
    static const QRegularExpression gap(QStringLiteral("a gap of ([0-9.]+) characters inside"));
    const auto match = gap.match(log);
    return match.hasMatch() ? std::optional<double>(match.captured(1).toDouble()) : std::nullopt;
}

// libmodbus as the master on the bus: it sends, frames what comes back and checks its CRC.
// Like any master on RS-485, it keeps 4 characters of silence after the last reply before it
// talks again, unless a step says otherwise.
class BusMaster {
public:
    BusMaster(const QString &device, int rate, SimProcess &sim)
        : m_ctx(modbus_new_rtu(device.toLocal8Bit().constData(), rate, 'N', 8, 1)), m_sim(sim),
          m_character(10.0 / rate), m_limitCharacter(11.0 / rate) {
        if (m_ctx && modbus_connect(m_ctx) != 0) {
            modbus_free(m_ctx);
            m_ctx = nullptr;
        }
        if (!m_ctx)
            return;
        modbus_set_response_timeout(m_ctx, 0, 300'000);
        // libmodbus knows no 14400 (it would fall back to 9600): set it as a serial library
        // does, as a custom speed.
        if (rate == 14400 && !testsupport::setCustomRate(modbus_get_socket(m_ctx), rate)) {
            modbus_close(m_ctx);
            modbus_free(m_ctx);
            m_ctx = nullptr;
        }
    }
    // It leaves well after the silence that ends the last frame, so that every sensor has
    // heard that frame before the sensor sees its client go.
    ~BusMaster() {
        until(m_lastHeard + ticks(limitCharacters(20)));
        if (m_ctx) {
            modbus_close(m_ctx);
            modbus_free(m_ctx);
        }
    }
    bool isOpen() const { return m_ctx != nullptr; }

    // Runs one step; returns the outcomes of the requests it made, or an error in one line.
    QStringList run(const QString &step) {
        const QStringList words = step.split(u' ');
        if (words[0] == u"read" && words.size() == 2)
            return {read(words[1].toInt(), 4)};
        if (words[0] == u"read" && words.size() == 4 && words[2] == u"after")
            return {read(words[1].toInt(), words[3].toDouble())};
        if (words[0] == u"collide")
            return collide(words[1].toInt(), words[2].toInt());
        if (words[0] == u"gapped")
            return {gapped(words[1].toInt(), words[2].toDouble())};
        if (words[0] == u"address")
            return {addressRead()};
        if (words[0] == u"turnaround")
            return {turnaround(words[1].toInt(), words[2].toDouble())};
        return {QStringLiteral("unknown step: ") + step};
    }

private:
    // One character on the wire (start, 8 data bits, stop), and the 11-bit character the Modbus
    // limits count in: 1.5 of them inside a frame, 3.5 of them between frames.
    std::chrono::duration<double> limitCharacters(double count) const {
        return count * m_limitCharacter;
    }

    // A one-register read of the illuminance, after this many characters of silence.
    QString read(int station, double silence) {
        until(m_lastHeard + ticks(limitCharacters(silence)));
        modbus_set_slave(m_ctx, station);
        uint16_t value = 0;
        const int result = modbus_read_registers(m_ctx, 0, 1, &value);
        m_lastHeard = Clock::now();
        return result == 1 ? QStringLiteral("lux %1").arg(value) : failure();
    }

    void send(int station) {
        const uint8_t body[] = {uint8_t(station), 3, 0, 0, 0, 1};
        modbus_send_raw_request(m_ctx, body, sizeof body);
    }

    // The reply to a raw read request, as libmodbus frames and checks it (its station first:
    // libmodbus takes a reply from another station for no reply).
    QString confirmation(int station) {
        modbus_set_slave(m_ctx, station);
        uint8_t reply[MODBUS_RTU_MAX_ADU_LENGTH];
        const int length = modbus_receive_confirmation(m_ctx, reply);
        m_lastHeard = Clock::now();
        if (length == 7 && reply[0] == station && reply[1] == 3 && reply[2] == 2)
            return QStringLiteral("lux %1").arg(reply[3] << 8 | reply[4]);
        return length < 0 ? failure() : QStringLiteral("no good reply");
    }

    static QString failure() {
        return errno == EMBXILADD ? QStringLiteral("exception 02")
                                  : QStringLiteral("no good reply");
    }

    bool firstByteArrives() const {
        pollfd readable{modbus_get_socket(m_ctx), POLLIN, 0};
        return ::poll(&readable, 1, 500) == 1;
    }

    // A request to `second` as soon as the reply to `first` starts coming in.
    QStringList collide(int first, int second) {
        until(m_lastHeard + ticks(limitCharacters(4)));
        send(first);
        if (!firstByteArrives())
            return {QStringLiteral("no reply started")};
        send(second);
        return {confirmation(first), confirmation(second)};
    }

    // A read request whose first 3 bytes are followed by this many characters of silence
    // before the other 5.
    QString gapped(int station, double gap) {
        until(m_lastHeard + ticks(limitCharacters(4)));
        QByteArray body = QByteArray::fromHex("000300000001");
        body[0] = char(station);
        const QByteArray request = codec::withChecksum(body);
        const int fd = modbus_get_socket(m_ctx);
        const auto start = Clock::now();
        if (::write(fd, request.constData(), 3) != 3)
            return QStringLiteral("write failed");
        until(start + ticks(3 * m_character + limitCharacters(gap)));
        if (::write(fd, request.constData() + 3, 5) != 5)
            return QStringLiteral("write failed");
        return confirmation(station);
    }

    // The sensor's address read; libmodbus cannot frame its reply (function 0x25 is not a
    // standard one), so the bytes are collected until the line falls silent and checked here.
    QString addressRead() {
        until(m_lastHeard + ticks(limitCharacters(4)));
        const uint8_t body[] = {0xFA, 0x25, 0x02, 0x00, 0x00, 0x01};
        modbus_send_raw_request(m_ctx, body, sizeof body);
        QByteArray in;
        const int fd = modbus_get_socket(m_ctx);
        pollfd readable{fd, POLLIN, 0};
        while (::poll(&readable, 1, in.isEmpty() ? 300 : 50) == 1) {
            char chunk[64];
            const ssize_t n = ::read(fd, chunk, sizeof chunk);
            if (n <= 0)
                break;
            in.append(chunk, n);
        }
        m_lastHeard = Clock::now();
        if (in.size() == 6 && in.startsWith("\xFA\x25\x01") && codec::checksumMatches(in))
            return QStringLiteral("address %1").arg(uint8_t(in[3]));
        return QStringLiteral("no good reply");
    }

    // Three reads; the time from the request's silence to the first byte of the answer. On
    // this side of the line (from the request's write to the first byte's arrival, less the
    // request's 8 characters, the 3.5-character silence and the first byte's own character)
    // it is never shorter than the turnaround, but as long as this process was late besides;
    // the sensor's log tells the turnaround it kept.
    QString turnaround(int station, double expectedMs) {
        std::vector<double> turnarounds;
        QString outcome;
        const qsizetype logBefore = m_sim.log().size();
        for (int i = 0; i < 3; ++i) {
            until(m_lastHeard + ticks(limitCharacters(4)));
            const auto start = Clock::now();
            send(station);
            if (!firstByteArrives())
                return QStringLiteral("no reply started");
            const std::chrono::duration<double, std::milli> took =
                Clock::now() - start - 9 * m_character - limitCharacters(3.5);
            turnarounds.push_back(took.count());
            outcome = confirmation(station);
        }
        const double soonest = *std::min_element(turnarounds.begin(), turnarounds.end());
        if (soonest < expectedMs - 2)
            return outcome + QStringLiteral(" after %1 ms").arg(soonest, 0, 'f', 2);
        std::vector<double> kept =
            loggedTurnarounds(m_sim.log().mid(logBefore).split(u'\n'), station);
        if (kept.size() != 3)
            return outcome + QStringLiteral(" with %1 answers logged").arg(kept.size());
        std::sort(kept.begin(), kept.end());
        const QString time =
            std::abs(kept.front() - expectedMs) <= 2 && std::abs(kept.back() - expectedMs) <= 2
                ? QStringLiteral("%1±2").arg(expectedMs)
                : QString::number(kept.back(), 'f', 2);
        return outcome + QStringLiteral(" after ") + time + QStringLiteral(" ms");
    }

    modbus_t *m_ctx;
    SimProcess &m_sim;
    std::chrono::duration<double> m_character;
    std::chrono::duration<double> m_limitCharacter;
    Clock::time_point m_lastHeard{};
};

} // namespace

// rx4418k-sim's virtual RS-485 bus at 9600 baud, several sensors on one timed line, as a
// libmodbus master sees it and as the bus itself counts it.
class TestSimBus : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void bus_data();
    void bus();
};

// sensors: the --sensor options; line: the bus's rate; rate: the master's; steps: what the
// master does, one step a request (collide: two); outcomes: what it makes of each reply;
// summary: lines the bus's summary must hold.
void TestSimBus::bus_data() {
    QTest::addColumn<QStringList>("sensors");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("rate");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("outcomes");
    QTest::addColumn<QStringList>("summary");
    const QStringList two{"--sensor", "1:lux=100", "--sensor", "7:lux=700"};
    QTest::newRow("each sensor answers its own station, none another")
        << two << kLineRate << kLineRate << QStringList{"read 1", "read 7", "read 3"}
        << QStringList{"lux 100", "lux 700", "no good reply"}
        << QStringList{"collisions 0, noise bytes 0",
                       "station 1: heard 4, answered 1, bad 0, gaps 0, collisions 0",
                       "station 7: heard 4, answered 1, bad 0, gaps 0, collisions 0"};
    // The second request garbles the reply's last bytes and its own first ones; the replier
    // hears only the request's tail, after its own transmission.
    QTest::newRow("a request while a reply is on the wire collides")
        << two << kSlowRate << kSlowRate << QStringList{"collide 1 7"}
        << QStringList{"no good reply", "no good reply"}
        << QStringList{"collisions 1, noise bytes 0",
                       "station 1: heard 2, answered 1, bad 1, gaps 0, collisions 1",
                       "station 7: heard 2, answered 0, bad 1, gaps 0, collisions 0"};
    QTest::newRow("a request 0.5 characters after a reply is joined to it")
        << two << kSlowRate << kSlowRate << QStringList{"read 1", "read 7 after 0.5"}
        << QStringList{"lux 100", "no good reply"}
        << QStringList{"collisions 0, noise bytes 0",
                       "station 1: heard 2, answered 1, bad 0, gaps 0, collisions 0",
                       "station 7: heard 2, answered 0, bad 1, gaps 0, collisions 0"};
    QTest::newRow("a request 4 characters after a reply is answered")
        << two << kLineRate << kLineRate << QStringList{"read 1", "read 7 after 4"}
        << QStringList{"lux 100", "lux 700"}
        << QStringList{"station 7: heard 3, answered 1, bad 0, gaps 0, collisions 0"};
    QTest::newRow("a request with a 2-character gap inside is discarded")
        << QStringList{"--sensor", "1"} << kSlowRate << kSlowRate
        << QStringList{"gapped 1 2", "read 1"} << QStringList{"no good reply", "lux 1234"}
        << QStringList{"station 1: heard 2, answered 1, bad 0, gaps 1, collisions 0"};
    QTest::newRow("one sensor answers the address read")
        << QStringList{"--sensor", "7"} << kLineRate << kLineRate << QStringList{"address"}
        << QStringList{"address 7"}
        << QStringList{"collisions 0, noise bytes 0",
                       "station 7: heard 1, answered 1, bad 0, gaps 0, collisions 0"};
    QTest::newRow("two sensors answering the address read collide")
        << two << kLineRate << kLineRate << QStringList{"address"} << QStringList{"no good reply"}
        << QStringList{"collisions 1, noise bytes 0",
                       "station 1: heard 1, answered 1, bad 0, gaps 0, collisions 1",
                       "station 7: heard 1, answered 1, bad 0, gaps 0, collisions 1"};
    QTest::newRow("three answering the address read make three collisions")
        << QStringList{"--sensor", "1", "--sensor", "7", "--sensor", "8"} << kLineRate << kLineRate
        << QStringList{"address"} << QStringList{"no good reply"}
        << QStringList{"collisions 3, noise bytes 0",
                       "station 1: heard 1, answered 1, bad 0, gaps 0, collisions 2",
                       "station 7: heard 1, answered 1, bad 0, gaps 0, collisions 2",
                       "station 8: heard 1, answered 1, bad 0, gaps 0, collisions 2"};
    QTest::newRow("a 60 ms turnaround")
        << QStringList{"--sensor", "1", "--sensor", "8:turnaround=60"} << kLineRate << kLineRate
        << QStringList{"turnaround 8 60", "turnaround 1 0.5"}
        << QStringList{"lux 1234 after 60±2 ms", "lux 1234 after 0.5±2 ms"}
        << QStringList{"station 8: heard 9, answered 3, bad 0, gaps 0, collisions 0"};
    QTest::newRow("a client at 14400 is noise")
        << QStringList{"--sensor", "1"} << kLineRate << 14400 << QStringList{"read 1"}
        << QStringList{"no good reply"}
        << QStringList{"collisions 0, noise bytes 8",
                       "station 1: heard 0, answered 0, bad 0, gaps 0, collisions 0"};
}

void TestSimBus::bus() {
    QFETCH(QStringList, sensors);
    QFETCH(int, line);
    QFETCH(int, rate);
    QFETCH(QStringList, steps);
    QFETCH(QStringList, outcomes);
    QFETCH(QStringList, summary);
    // A gap this process makes is as wide as the machine lets it be: a try where the sensor
    // found no gap near the one asked for is made again, on a fresh bus. A sensor that never
    // discards a gapped frame fails every try.
    const auto gapped = std::find_if(steps.begin(), steps.end(), [](const QString &step) {
        return step.startsWith(u"gapped ");
    });
    const bool makesGap = gapped != steps.end();
    const double gap = makesGap ? gapped->section(u' ', 2).toDouble() : 0;
    const auto gapMade = [&](const QString &log) {
        const std::optional<double> found = loggedGap(log);
        return !makesGap || (found && *found >= gap - 0.5 && *found <= gap + 1);
    };
    std::unique_ptr<SimProcess> sim;
    QStringList seen;
    for (int tryNumber = 1; tryNumber <= (makesGap ? kGapTries : 1); ++tryNumber) {
        sim = std::make_unique<SimProcess>(
            QStringList{"--line", "--baud", QString::number(line), "--lux", "1234", "--log"} +
            sensors);
        QVERIFY2(sim->path().startsWith(u"/dev/"), qPrintable(sim->path()));
        seen.clear();
        {
            BusMaster master(sim->path(), rate, *sim);
            QVERIFY(master.isOpen());
            for (const QString &step : steps)
                seen += master.run(step);
        }
        if (gapMade(sim->log()))
            break;
        qInfo().noquote() << "try" << tryNumber << "made no gap of" << gap
                          << "characters; the sensor's log:\n"
                          << sim->log();
    }
    QVERIFY2(gapMade(sim->log()), "the sensor told of no gap near the one made, in any try");
    const QString told = sim->summary();
    for (const QString &wanted : summary)
        QVERIFY2(told.contains(wanted), qPrintable(wanted + QStringLiteral("\nnot in\n") + told +
                                                   QStringLiteral("\nlog:\n") + sim->log()));
    if (seen != outcomes)
        qWarning().noquote() << sim->log();
    QCOMPARE(seen, outcomes);
    // The same summary when it ends.
    QVERIFY(sim->terminate());
    QVERIFY2(sim->log().trimmed().endsWith(told), qPrintable(sim->log()));
}

QTEST_GUILESS_MAIN(TestSimBus)
#include "tst_sim_bus.moc"
