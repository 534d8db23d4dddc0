#include "codec/frame.h"
#include "sim_process.h"

#include <QElapsedTimer>
#include <QTest>
#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <modbus.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

using testsupport::SimProcess;

namespace {

// A client of the sensor's pty that reads and writes the raw line, blocking, with a bound on
// every wait: the sensor runs in its own process.
class RawClient {
public:
    explicit RawClient(const QString &path)
        : m_fd(::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_CLOEXEC)) {
        termios attributes{};
        if (m_fd >= 0 && ::tcgetattr(m_fd, &attributes) == 0) {
            ::cfmakeraw(&attributes);
            ::tcsetattr(m_fd, TCSANOW, &attributes);
        }
    }
    ~RawClient() { close(); }
    bool isOpen() const { return m_fd >= 0; }
    int fd() const { return m_fd; }
    void close() {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }
    bool write(const QByteArray &bytes) {
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(m_fd, bytes.constData() + done, size_t(bytes.size() - done));
            if (n <= 0)
                return false;
            done += n;
        }
        return true;
    }
    // Reads until `count` bytes are in or the time is up.
    QByteArray read(qsizetype count, int milliseconds = 2000) {
        QByteArray in;
        QElapsedTimer clock;
        clock.start();
        while (in.size() < count && clock.elapsed() < milliseconds) {
            pollfd readable{m_fd, POLLIN, 0};
            if (::poll(&readable, 1, int(milliseconds - clock.elapsed())) <= 0)
                break;
            char chunk[256];
            const ssize_t n =
                ::read(m_fd, chunk, std::min<size_t>(sizeof chunk, count - in.size()));
            if (n <= 0)
                break;
            in.append(chunk, n);
        }
        return in;
    }

private:
    int m_fd;
};

// A client that locks the line for itself, as a serial library's exclusive open does, and
// is then killed; returns once it is gone.
bool lockAndGetKilled(const QString &path) {
    int ready[2];
    if (::pipe(ready) != 0)
        return false;
    const pid_t child = ::fork();
    if (child == 0) {
        const int fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
        const char locked = fd >= 0 && ::ioctl(fd, TIOCEXCL) == 0 ? 'y' : 'n';
        [[maybe_unused]] const auto written = ::write(ready[1], &locked, 1);
        ::pause();
        ::_exit(0);
    }
    ::close(ready[1]);
    char locked = 'n';
    const bool told = ::read(ready[0], &locked, 1) == 1;
    ::close(ready[0]);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    return told && locked == 'y';
}

// Opens the line as an unprivileged user: 0, or the errno of the failed open. Root switches to
// `nobody` in a child (and lets everyone reach the device, as a dialout member could); any
// other user is unprivileged already.
int openUnprivileged(const QString &path) {
    const QByteArray device = path.toLocal8Bit();
    if (::geteuid() != 0) {
        const int fd = ::open(device.constData(), O_RDWR | O_NOCTTY);
        const int error = fd >= 0 ? 0 : errno;
        if (fd >= 0)
            ::close(fd);
        return error;
    }
    const passwd *nobody = ::getpwnam("nobody");
    if (!nobody || ::chmod(device.constData(), 0666) != 0)
        return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0)
            ::_exit(255);
        const int fd = ::open(device.constData(), O_RDWR | O_NOCTTY);
        ::_exit(fd >= 0 ? 0 : errno);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

QByteArray request(const char *bodyHex) {
    return codec::withChecksum(QByteArray::fromHex(bodyHex));
}

// libmodbus as an independent master: a standard client's view of the sensor.
class ModbusMaster {
public:
    ModbusMaster(const QString &device, int baud)
        : m_ctx(modbus_new_rtu(device.toLocal8Bit().constData(), baud, 'N', 8, 1)) {
        if (m_ctx && modbus_connect(m_ctx) != 0) {
            modbus_free(m_ctx);
            m_ctx = nullptr;
        }
        if (m_ctx)
            modbus_set_response_timeout(m_ctx, 0, 500'000);
    }
    ~ModbusMaster() {
        if (m_ctx) {
            modbus_close(m_ctx);
            modbus_free(m_ctx);
        }
    }
    modbus_t *operator->() const { return m_ctx; }
    modbus_t *get() const { return m_ctx; }

    // The outcome of a call: "ok" or the name of the exception that came back.
    static QString outcome(int result) {
        if (result >= 0)
            return QStringLiteral("ok");
        switch (errno) {
        case EMBXILFUN:
            return QStringLiteral("exception 01");
        case EMBXILADD:
            return QStringLiteral("exception 02");
        case EMBXILVAL:
            return QStringLiteral("exception 03");
        case ETIMEDOUT:
            return QStringLiteral("no reply");
        default:
            return QString::fromLocal8Bit(modbus_strerror(errno));
        }
    }
    // A raw request (libmodbus adds the checksum) and the outcome of its reply, which
    // libmodbus hands over unjudged.
    QString raw(const QByteArray &body) {
        modbus_send_raw_request(m_ctx, reinterpret_cast<const uint8_t *>(body.constData()),
                                int(body.size()));
        uint8_t reply[MODBUS_RTU_MAX_ADU_LENGTH];
        const int length = modbus_receive_confirmation(m_ctx, reply);
        if (length >= 3 && (reply[1] & 0x80))
            return QStringLiteral("exception %1").arg(reply[2], 2, 10, QLatin1Char('0'));
        return outcome(length);
    }

private:
    modbus_t *m_ctx;
};

} // namespace

// rx4418k-sim as a process on its pseudo-terminal: as an independent master sees it, on a
// timed line, and with clients that misbehave.
class TestSimLine : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void independentMaster_data();
    void independentMaster();
    void timedRoundTrip_data();
    void timedRoundTrip();
    void flooding_client_neither_blocks_nor_leaks_replies();
    void killed_client_leaves_the_line_unlocked();
    void tcpClientThatNeverReadsIsHeldBack();
    void client_right_after_the_last_one_gets_its_reply();
};

void TestSimLine::independentMaster_data() {
    QTest::addColumn<QStringList>("simArguments");
    QTest::addColumn<int>("baud");
    QTest::newRow("pty") << QStringList{} << 9600;
    QTest::newRow("timed line") << QStringList{"--line", "--baud", "19200"} << 19200;
}

void TestSimLine::independentMaster() {
    QFETCH(QStringList, simArguments);
    QFETCH(int, baud);
    SimProcess sensor(simArguments + QStringList{"--lux", "1234", "--log"});
    QVERIFY2(sensor.path().startsWith(u"/dev/"), qPrintable(sensor.path()));
    ModbusMaster master(sensor.path(), baud);
    QVERIFY(master.get());
    modbus_set_slave(master.get(), 1);
    uint16_t values[6] = {};
    QCOMPARE(ModbusMaster::outcome(modbus_read_registers(master.get(), 0, 6, values)), "ok");
    QCOMPARE(values[0], 1234);
    QCOMPARE(values[5], 65535);
    QCOMPARE(ModbusMaster::outcome(modbus_read_registers(master.get(), 5, 2, values)),
             "exception 02");
    QCOMPARE(master.raw(QByteArray::fromHex("010300000000")), "exception 03");
    QCOMPARE(master.raw(QByteArray::fromHex("01030000007E")), "exception 03");
    const uint16_t two[2] = {1, 2};
    QCOMPARE(ModbusMaster::outcome(modbus_write_registers(master.get(), 0x0A01, 2, two)),
             "exception 01");
    uint8_t id[64];
    QCOMPARE(ModbusMaster::outcome(modbus_report_slave_id(master.get(), sizeof id, id)),
             "exception 01");

    // A broadcast write is carried out and never answered.
    const int answersBefore = int(sensor.log().count(u" out "));
    modbus_set_slave(master.get(), MODBUS_BROADCAST_ADDRESS);
    modbus_write_register(master.get(), 0x0A01, 20000); // scale 2.0000
    modbus_set_slave(master.get(), 1);
    QCOMPARE(ModbusMaster::outcome(modbus_read_registers(master.get(), 0, 2, values)), "ok");
    QCOMPARE(values[0], 2468);
    QCOMPARE(values[1], 20000);
    QTRY_COMPARE(int(sensor.log().count(u" in ")), 8);
    QCOMPARE(int(sensor.log().count(u" out ")), answersBefore + 1);
}

// One register read: the request's 8 characters, the silence, the turnaround, 7 characters of
// reply. The reply arrives a byte at a time, as from a real line. This side's clock sees the
// line's times plus however late this process ran: no round trip may be shorter than the
// line allows, the quickest of five is near it, and the bytes of at least one reply were seen
// spread over their characters (a late read runs them together, never apart).
void TestSimLine::timedRoundTrip_data() {
    QTest::addColumn<int>("baud");
    QTest::addColumn<double>("expectedMs");
    QTest::newRow("9600") << 9600 << 8.33 + 4.01 + 0.5 + 7.29;
    QTest::newRow("19200") << 19200 << 4.17 + 2.01 + 0.5 + 3.65;
}

void TestSimLine::timedRoundTrip() {
    QFETCH(int, baud);
    QFETCH(double, expectedMs);
    SimProcess sensor({"--line", "--baud", QString::number(baud), "--lux", "1234"});
    RawClient client(sensor.path());
    QVERIFY(client.isOpen());
    const QByteArray query = request("010300000001");
    const QByteArray reply = request("01030204D2");
    QList<double> roundTrips, spreads;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer clock;
        clock.start();
        QVERIFY(client.write(query));
        QCOMPARE(client.read(1), reply.left(1));
        const double first = clock.nsecsElapsed() / 1e6;
        QCOMPARE(client.read(reply.size() - 1), reply.mid(1));
        roundTrips << clock.nsecsElapsed() / 1e6;
        spreads << roundTrips.last() - first;
    }
    std::sort(roundTrips.begin(), roundTrips.end());
    std::sort(spreads.begin(), spreads.end());
    const double characters = 6 * 10'000.0 / baud; // bytes 2 to 7 after the first
    const auto list = [](const QList<double> &times) {
        QStringList texts;
        for (double time : times)
            texts << QString::number(time, 'f', 2);
        return texts.join(QStringLiteral(", "));
    };
    const QString told =
        QStringLiteral("round trips %1 ms, expected %2; replies spread over %3 ms, expected %4")
            .arg(list(roundTrips))
            .arg(expectedMs)
            .arg(list(spreads))
            .arg(characters);
    QVERIFY2(roundTrips.first() >= 0.9 * expectedMs, qPrintable(told));
    QVERIFY2(roundTrips.first() <= 1.5 * expectedMs, qPrintable(told));
    QVERIFY2(spreads.last() >= 0.8 * characters, qPrintable(told));
    QVERIFY2(spreads.first() <= 2 * characters, qPrintable(told));
}

// A client that writes requests without reading, then leaves: the sensor keeps reading, drops
// what nobody reads, gives the next client none of it, and still ends on SIGTERM.
void TestSimLine::flooding_client_neither_blocks_nor_leaks_replies() {
    SimProcess sensor({"--lux", "1234", "--log"});
    {
        RawClient flood(sensor.path());
        QVERIFY(flood.isOpen());
        QVERIFY(flood.write(request("010300000001").repeated(8192))); // 64 KiB in one go
        ::usleep(20'000); // the silence that ends that one long bad frame
        // 17-byte replies, 6.8 KB of them, well past the bound. Each request is followed by
        // more than the 3.5-character silence, so none runs into the next.
        for (int i = 0; i < 400; ++i) {
            flood.write(request("010300000006"));
            ::usleep(5000);
        }
    }
    QTRY_VERIFY(sensor.log().contains(u"client gone"));
    QVERIFY2(sensor.log().contains(u"dropped"), "unread replies beyond the bound are dropped");

    RawClient next(sensor.path());
    QVERIFY(next.isOpen());
    const QByteArray twoRegisters = request("010304"
                                            "04D22710");
    QVERIFY(next.write(request("010300000002")));
    QCOMPARE(next.read(twoRegisters.size()).toHex(), twoRegisters.toHex());
    next.close();

    QElapsedTimer clock;
    clock.start();
    QVERIFY(sensor.terminate());
    QVERIFY2(clock.elapsed() < 1000, "the sensor ends at once on SIGTERM");
}

// After a client that held the line exclusively is killed, the next user gets in, and the
// line's lock bit is clear.
void TestSimLine::killed_client_leaves_the_line_unlocked() {
    SimProcess sensor({"--lux", "1234", "--log"});
    for (int client = 1; client <= 2; ++client) {
        QVERIFY(lockAndGetKilled(sensor.path()));
        QTRY_COMPARE(int(sensor.log().count(u"client gone")), 2 * client - 1);
        QCOMPARE(openUnprivileged(sensor.path()), 0);
        QTRY_COMPARE(int(sensor.log().count(u"client gone")), 2 * client);
    }
    RawClient next(sensor.path());
    QVERIFY(next.isOpen());
    int locked = -1;
    QCOMPARE(::ioctl(next.fd(), TIOCGEXCL, &locked), 0);
    QCOMPARE(locked, 0);
}

// A client that opens the line right after the last one closed, as a gateway does for each
// connection, and writes at once: the sensor may learn of the close and the open only after the
// request came in (here it is held stopped meanwhile), and must still answer it, and not drop
// the request or the reply as the leftovers of the client before.
void TestSimLine::client_right_after_the_last_one_gets_its_reply() {
    SimProcess sensor({"--lux", "1234", "--log"});
    const pid_t pid = pid_t(sensor.processId());
    QVERIFY(pid > 0);
    for (int round = 1; round <= 3; ++round) {
        QCOMPARE(::kill(pid, SIGSTOP), 0);
        {
            RawClient before(sensor.path());
            QVERIFY(before.isOpen());
        }
        RawClient next(sensor.path());
        const bool written = next.isOpen() && next.write(request("010300000001"));
        QCOMPARE(::kill(pid, SIGCONT), 0);
        QVERIFY(written);
        QCOMPARE(next.read(7).toHex(), request("01030204D2").toHex());
    }
}

// A connected loopback socket to the sim's tcp://127.0.0.1:PORT, without blocking; -1 when
// the connection failed.
int connectTo(const QString &address) {
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(std::uint16_t(address.section(u':', -1).toUInt()));
    target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&target), sizeof target) != 0) {
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    return fd;
}

// A client of the timed line over TCP that sends requests without end and reads nothing: the
// line takes them only as fast as it carries them (TCP holds the client back, where the line
// took hundreds of megabytes a second), and the next client is answered at once.
void TestSimLine::tcpClientThatNeverReadsIsHeldBack() {
    SimProcess sensor({"--tcp", "127.0.0.1:0", "--line", "--baud", "9600", "--lux", "1234"});
    QVERIFY2(sensor.path().startsWith(u"tcp://127.0.0.1:"), qPrintable(sensor.path()));
    const int flood = connectTo(sensor.path());
    QVERIFY(flood >= 0);
    const QByteArray burst = request("010300000001").repeated(4096);
    const long long before = sensor.residentKb();
    QVERIFY(before > 0);
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 2000) {
        if (::send(flood, burst.constData(), size_t(burst.size()), MSG_NOSIGNAL) <= 0)
            ::usleep(1000);
    }
    // Taken without bound, each byte on the wire costs the line far more than itself: it grew
    // by hundreds of megabytes in these two seconds.
    const long long after = sensor.residentKb();
    ::close(flood);
    QVERIFY2(after - before < 32 * 1024,
             qPrintable(QStringLiteral("%1 kB, then %2 kB").arg(before).arg(after)));
    const int next = connectTo(sensor.path());
    QVERIFY(next >= 0);
    const QByteArray ask = request("010300000001");
    QCOMPARE(::send(next, ask.constData(), size_t(ask.size()), MSG_NOSIGNAL), ssize_t(ask.size()));
    const QByteArray answer = request("010302"
                                      "04D2");
    QByteArray heard;
    QElapsedTimer waited;
    waited.start();
    while (heard.size() < answer.size() && waited.elapsed() < 1000) {
        pollfd readable{next, POLLIN, 0};
        if (::poll(&readable, 1, 50) == 1) {
            char chunk[64];
            const ssize_t n = ::read(next, chunk, sizeof chunk);
            if (n <= 0)
                break;
            heard.append(chunk, n);
        }
    }
    ::close(next);
    QCOMPARE(heard.toHex(), answer.toHex());
}

QTEST_GUILESS_MAIN(TestSimLine)
#include "tst_sim_line.moc"
