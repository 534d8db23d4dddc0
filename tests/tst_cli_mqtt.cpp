/*
 * Runs the command-line program's watch --mqtt against a real mosquitto broker and checks both
 * ends: what a subscriber hears, and what the program says in its exit status, standard error and
 * output rows. A test starts a Broker, makes sure a Subscriber's session exists, starts a
 * simulated bus and then the program, and waits with time limits until the expected messages or
 * the exit have come. The totals parsed from the program's closing mqtt line are then compared
 * with the messages heard and the rows printed. For a broker that gives no answer, SilentListener
 * stands in for mosquitto. The order matters: a message published before the subscription exists
 * would be lost to the subscriber.
 */
#include "scoped_env.h"
#include "sim_process.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

using testsupport::SimProcess;

namespace {

// The PATH is searched first, then the system folders, since a normal user's PATH often lacks
// /usr/sbin, where a daemon such as mosquitto may be installed. The result is empty when neither
// search finds the program.
QString findProgram(const QString &name) {
    const QString found = QStandardPaths::findExecutable(name);
    return found.isEmpty() ? QStandardPaths::findExecutable(name, {"/usr/sbin", "/usr/bin"})
                           : found;
}

// Takes the port in host byte order and converts it. Port 0 is meant for bind(), where it lets the
// kernel choose a free port.
sockaddr_in loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(std::uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// A loopback port nobody listens on now.
int freePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Binding to port 0 makes the kernel pick the port, and getsockname() reads back which one it
    // was. Closing the socket releases the number again, so it is found free but not reserved. If
    // either call fails, the result is 0.
    sockaddr_in address = loopback(0);
    socklen_t size = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &size) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

// A connect to a loopback port without a listener is refused at once, so this can be polled. The
// kernel completes the connection itself, so true means that the server has reached listen(), not
// that it has handled a client.
bool listening(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in address = loopback(port);
    const bool accepted =
        ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
    ::close(fd);
    return accepted;
}

// An address that drops connection attempts, as a firewalled host does: a loopback listener
// that never accepts, its backlog filled by connections of its own, so that the kernel drops
// every further SYN and a connect waits until it gives up.
class SilentListener {
public:
    // Any failure returns early and leaves m_port at 0, which the test checks before it uses the
    // address.
    SilentListener() {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address = loopback(0);
        socklen_t size = sizeof address;
        if (::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
            ::listen(m_listener, 0) != 0 ||
            ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &size) != 0)
            return;
        const sockaddr_in target = loopback(ntohs(address.sin_port));
        // With a backlog of 0 the kernel still queues a connection, so several attempts are made
        // to be sure that the queue is full. They are non-blocking because those that find no room
        // would otherwise hold up the constructor.
        for (int i = 0; i < 4; ++i) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            ::connect(fd, reinterpret_cast<const sockaddr *>(&target), sizeof target);
            // The descriptors stay open until the destructor: as nothing accepts them, the
            // connections go on occupying the queue.
            m_fillers << fd;
        }
        m_port = ntohs(address.sin_port);
    }
    ~SilentListener() {
        for (int fd : m_fillers)
            ::close(fd);
        ::close(m_listener);
    }
    int port() const { return m_port; }
    // True when a connection attempt of its own finds no answer within half a second.
    bool dropsAttempts() const {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        const sockaddr_in target = loopback(m_port);
        ::connect(fd, reinterpret_cast<const sockaddr *>(&target), sizeof target);
        // A finished connect makes the socket writable, and a refused one reports an error, which
        // poll() returns without being asked. Both wake it, so only a result of 0, the timeout,
        // means that no answer came.
        pollfd watched{fd, POLLOUT, 0};
        const bool silent = ::poll(&watched, 1, 500) == 0;
        ::close(fd);
        return silent;
    }

private:
    int m_listener = -1;
    QList<int> m_fillers;
    // Set as the last step of the constructor, so a value other than 0 means that the listener and
    // its fillers are in place.
    int m_port = 0;
};

// Debian's mosquitto on a loopback port of its own, configured from a file in its own folder,
// keeping its sessions across a restart; stopped by its process id.
class Broker {
public:
    // Only writes the configuration; start() runs the process. Port and folder are fixed here for
    // the object's life, so a broker that is stopped and started again comes back at the same
    // address with its stored sessions.
    explicit Broker(bool withPassword) : m_port(freePort()) {
        // Started by root, it would turn into the mosquitto user, who cannot read this folder.
        const passwd *self = ::getpwuid(::getuid());
        // The arg() with two strings fills %2 and %3 in one pass, so a percent sign in the
        // folder's path is not taken for a place marker. The slash after %2 is needed because
        // mosquitto puts its file name directly behind the location.
        QString config =
            QStringLiteral("listener %1 127.0.0.1\npersistence true\n"
                           "persistence_location %2/\nuser %3\n")
                .arg(m_port)
                .arg(m_folder.path(), QString::fromLocal8Bit(self ? self->pw_name : "root"));
        if (withPassword) {
            const QString passwords = m_folder.filePath(QStringLiteral("passwords"));
            // -c creates the file and -b takes the password from the command line instead of
            // asking for it. execute() waits for the tool to end, so the file is there before the
            // broker can be started.
            QProcess::execute(findProgram(QStringLiteral("mosquitto_passwd")),
                              {"-c", "-b", passwords, "meter", "s3cret pass"});
            config += QStringLiteral("allow_anonymous false\npassword_file %1\n").arg(passwords);
        } else {
            // Said outright, because mosquitto may refuse clients without a login once a listener
            // is configured.
            config += QStringLiteral("allow_anonymous true\n");
        }
        QFile file(configPath());
        if (file.open(QIODevice::WriteOnly))
            file.write(config.toUtf8());
    }
    ~Broker() { stop(); }

    // waitForStarted() only tells that the process runs; the port opens a little later, so
    // connections are tried until one succeeds. Returns false if that does not happen within
    // qWaitFor's default time. May be called again after stop().
    bool start() {
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(findProgram(QStringLiteral("mosquitto")), {"-c", configPath()});
        return m_process.waitForStarted() && QTest::qWaitFor([this] { return listening(m_port); });
    }
    // SIGTERM lets mosquitto write its sessions to the persistence folder on the way out; without
    // them a subscriber would miss what was published before it reconnected. SIGKILL follows only
    // after 5 s. Returning early when nothing runs lets a test call this before the destructor
    // does.
    void stop() {
        if (m_process.state() == QProcess::NotRunning)
            return;
        ::kill(pid_t(m_process.processId()), SIGTERM);
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished();
    }
    int port() const { return m_port; }
    QString folder() const { return m_folder.path(); }

private:
    QString configPath() const { return m_folder.filePath(QStringLiteral("mosquitto.conf")); }

    // Declared before the process and therefore destroyed after it. The destructor body has
    // stopped the broker by then, so the folder is not removed under a running process.
    QTemporaryDir m_folder;
    int m_port;
    QProcess m_process;
};

// mosquitto_sub on PREFIX/# at QoS 1, with a session the broker keeps while it is away.
class Subscriber {
public:
    // The broker is held by reference and must outlive this object, so the tests declare it first.
    // -c with a fixed client id makes the broker keep the session and queue QoS 1 messages while
    // the client is away. The id comes from the process id, so two subscribers alive at once on
    // one broker would push each other out. -v prints the topic before the payload, which
    // messages() relies on.
    Subscriber(const Broker &broker, const QString &prefix, const QStringList &login = {})
        : m_broker(broker), m_prefix(prefix), m_login(login) {
        m_process.start(findProgram(QStringLiteral("mosquitto_sub")),
                        QStringList{"-h", "127.0.0.1", "-p", QString::number(broker.port()), "-t",
                                    prefix + QStringLiteral("/#"), "-v", "-q", "1", "-c", "-i",
                                    QStringLiteral("tst-sub-%1").arg(::getpid())} +
                            login);
    }
    ~Subscriber() {
        m_process.kill();
        m_process.waitForFinished();
    }

    // True once it hears a message published after it started.
    bool ready() {
        // mosquitto_sub prints nothing when its subscription is in place, so probes are published
        // until one comes back. Each round sends one and waits up to 500 ms, for about 10 s in
        // all. Several probes may arrive, which is why messages() leaves them out for "*".
        return QTest::qWaitFor(
            [this] {
                // The probe uses the subscriber's own login, since a broker with a password file
                // would turn away an anonymous one.
                QProcess::execute(findProgram(QStringLiteral("mosquitto_pub")),
                                  QStringList{"-h", "127.0.0.1", "-p",
                                              QString::number(m_broker.port()), "-q", "1", "-t",
                                              m_prefix + QStringLiteral("/probe"), "-m", "probe"} +
                                      m_login);
                return QTest::qWaitFor([this] { return !messages(u"probe").isEmpty(); }, 500);
            },
            10000);
    }

    // The payloads that came on PREFIX/<suffix>, or on every topic but the probe's for "*".
    QList<QByteArray> messages(QStringView suffix) {
        // Reading drains the process's buffer, so the output is collected in m_text and parsed
        // from the beginning on every call. The result therefore covers everything since the
        // start, and callers compare totals, not increments.
        m_text += m_process.readAllStandardOutput();
        QList<QByteArray> found;
        for (const QByteArray &line : m_text.split('\n')) {
            // A line is the topic, a space and the payload: "plant/line1/5 {...}" gives the topic
            // plant/line1/5 and the rest as payload. Only the first space counts, so the payload
            // may hold spaces but the prefix may not. The empty piece after the last newline has
            // no space and is skipped.
            const qsizetype space = line.indexOf(' ');
            if (space < 0)
                continue;
            const QString topic = QString::fromUtf8(line.left(space));
            const QString wanted = m_prefix + u'/' + suffix.toString();
            // For "*" the status topic is included, so totals count the summary as well as the
            // readings. Otherwise the whole topic must match, so station 1 does not also pick up a
            // station 10.
            if (suffix == u"*" ? topic != m_prefix + QStringLiteral("/probe") : topic == wanted)
                found << line.mid(space + 1);
        }
        return found;
    }

private:
    const Broker &m_broker;
    QString m_prefix;
    QStringList m_login;
    QProcess m_process;
    QByteArray m_text;
};

// The -1 stays when the closing line is not found, so a comparison with 0 also proves that the
// line was printed.
struct MqttCounts {
    long long delivered = -1, dropped = -1, undelivered = -1;
};

MqttCounts mqttCounts(const QString &err) {
    // For example "mqtt: delivered 9, dropped 0 while the broker was away, 0 undelivered" gives
    // {9, 0, 0}.
    static const QRegularExpression line(QStringLiteral(
        R"(mqtt: delivered (\d+), dropped (\d+) while the broker was away, (\d+) undelivered)"));
    const auto match = line.match(err);
    if (!match.hasMatch())
        return {};
    return {match.captured(1).toLongLong(), match.captured(2).toLongLong(),
            match.captured(3).toLongLong()};
}

} // namespace

// rx4418k watch --mqtt against a real broker: what a subscriber gets, with and without a
// password, and across a restart of the broker.
class TestCliMqtt : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this before the test functions and skips them all if it fails. Each _data slot
    // fills the table for the test of the same name, which then runs once per row.
    void initTestCase();
    void readingsArriveAsJson_data();
    void readingsArriveAsJson();
    void publishingResumesAfterTheBrokerRestarts_data();
    void publishingResumesAfterTheBrokerRestarts();
    void aBrokerThatDropsAttemptsHoldsNothingUp_data();
    void prefixesATopicCannotHoldAreRefused_data();
    void prefixesATopicCannotHoldAreRefused();
    void prefixesArriveAsWritten_data();
    void prefixesArriveAsWritten();
    void aBrokerThatDropsAttemptsHoldsNothingUp();

private:
    QString m_sensorPath;
    std::unique_ptr<SimProcess> m_bus;
};

void TestCliMqtt::initTestCase() {
    if (findProgram(QStringLiteral("mosquitto")).isEmpty() ||
        findProgram(QStringLiteral("mosquitto_sub")).isEmpty())
        QFAIL("mosquitto and mosquitto_sub are needed (apt-get install mosquitto "
              "mosquitto-clients; scripts/test installs them)");
}

void TestCliMqtt::readingsArriveAsJson_data() {
    QTest::addColumn<bool>("withPassword");
    QTest::addColumn<QStringList>("login"); // rx4418k's options
    QTest::addColumn<QByteArray>("passwordVariable");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("anonymous") << false << QStringList{} << QByteArray() << true;
    // The path of the password file is known only when the test runs, so %file% holds its place
    // until then.
    QTest::newRow("password file")
        << true << QStringList{"--mqtt-user", "meter", "--mqtt-password-file", "%file%"}
        << QByteArray() << true;
    QTest::newRow("password from the environment")
        << true << QStringList{"--mqtt-user", "meter"} << QByteArray("s3cret pass") << true;
    // The broker expects "s3cret pass", so it answers the connection but rejects the login.
    QTest::newRow("wrong password")
        << true << QStringList{"--mqtt-user", "meter"} << QByteArray("guess") << false;
}

// Each reading on PREFIX/<station> as {time, station, lux, outcome}, and the summary on
// PREFIX/status at the end.
void TestCliMqtt::readingsArriveAsJson() {
    QFETCH(bool, withPassword);
    QFETCH(QStringList, login);
    QFETCH(QByteArray, passwordVariable);
    QFETCH(bool, accepted);
    Broker broker(withPassword);
    QVERIFY(broker.start());
    // The subscriber logs in correctly even in the row with the wrong password, so that its
    // silence there is due to the program under test and not to its own login.
    const QStringList subscriberLogin =
        withPassword ? QStringList{"-u", "meter", "-P", "s3cret pass"} : QStringList{};
    Subscriber subscriber(broker, QStringLiteral("plant/line1"), subscriberLogin);
    QVERIFY(subscriber.ready());

    // Each sensor's lux is a hundred times its station number, so a reading published under the
    // wrong station would show.
    SimProcess bus({"--line", "--baud", "19200", "--sensor", "1:lux=100", "--sensor", "5:lux=500"});
    QTemporaryDir dir;
    const QString passwordFile = dir.filePath(QStringLiteral("password"));
    QFile file(passwordFile);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The file ends in a newline that the broker's password does not have, so the login succeeds
    // only if the program leaves it off.
    file.write("s3cret pass\n");
    file.close();
    login.replaceInStrings(QStringLiteral("%file%"), passwordFile);
    QProcess cli;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // A value inherited from the caller's environment would otherwise supply a password in rows
    // that are meant to have none there.
    environment.remove(QStringLiteral("RX4418K_MQTT_PASSWORD"));
    if (!passwordVariable.isEmpty())
        environment.insert(QStringLiteral("RX4418K_MQTT_PASSWORD"),
                           QString::fromUtf8(passwordVariable));
    cli.setProcessEnvironment(environment);
    cli.start(QStringLiteral(RX4418K_CLI_PATH),
              QStringList{"--port", bus.path(), "--baud", "19200", "watch", "--stations", "1,5",
                          "--period", "100", "--count", "4", "--mqtt",
                          QStringLiteral("mqtt://127.0.0.1:%1/plant/line1").arg(broker.port())} +
                  login);
    QVERIFY(QTest::qWaitFor([&] { return cli.state() == QProcess::NotRunning; }, 20000));
    const QString err = QString::fromUtf8(cli.readAllStandardError());
    // Readings the broker never got are results not written: status 4, said in one line.
    QCOMPARE(cli.exitCode(), accepted ? 0 : 4);
    const MqttCounts counts = mqttCounts(err);
    if (!accepted) {
        QVERIFY2(err.contains(QStringLiteral("refused the connection")), qPrintable(err));
        // A refused login and an unreachable broker are different messages, and only the first may
        // appear here.
        QVERIFY2(!err.contains(QStringLiteral("not reached")), qPrintable(err));
        QVERIFY2(err.contains(QStringLiteral("rx4418k: mqtt: 9 messages not delivered")),
                 qPrintable(err));
        QCOMPARE(counts.delivered, 0);
        // Two stations polled four times each, and the summary: 2 x 4 + 1 = 9.
        QCOMPARE(counts.undelivered, 9);
        // Half a second without a message is the passing case here, hence the negated wait.
        QVERIFY(!QTest::qWaitFor([&] { return !subscriber.messages(u"*").isEmpty(); }, 500));
        return;
    }
    QCOMPARE(counts.delivered, 9); // eight readings and the summary
    QCOMPARE(counts.dropped, 0);
    QCOMPARE(counts.undelivered, 0);
    // The program's exit does not mean that mosquitto_sub has printed everything yet, so the
    // subscriber is given time to catch up.
    QVERIFY(QTest::qWaitFor([&] { return subscriber.messages(u"*").size() == 9; }, 5000));
    for (int station : {1, 5}) {
        const QList<QByteArray> readings = subscriber.messages(QString::number(station));
        QCOMPARE(readings.size(), 4);
        for (const QByteArray &payload : readings) {
            const QJsonObject reading = QJsonDocument::fromJson(payload).object();
            // QJsonObject returns its keys sorted, so the expected list is alphabetical whatever
            // order they were sent in.
            QCOMPARE(reading.keys(), QStringList({"lux", "outcome", "station", "time"}));
            QCOMPARE(reading.value(u"station").toInt(), station);
            QCOMPARE(reading.value(u"lux").toInt(), station * 100);
            QCOMPARE(reading.value(u"outcome").toString(), QStringLiteral("ok"));
            QVERIFY(QDateTime::fromString(reading.value(u"time").toString(), Qt::ISODateWithMs)
                        .isValid());
        }
    }
    const QList<QByteArray> status = subscriber.messages(u"status");
    QCOMPARE(status.size(), 1);
    const QJsonObject summary = QJsonDocument::fromJson(status[0]).object();
    // Two stations times four rounds.
    QCOMPARE(summary.value(u"polls").toInt(), 8);
    QCOMPARE(summary.value(u"good").toInt(), 8);
    QCOMPARE(summary.value(u"stations").toArray().size(), 2);
}

void TestCliMqtt::publishingResumesAfterTheBrokerRestarts_data() {
    QTest::addColumn<bool>("awayAtTheStart");
    QTest::newRow("restarted in the middle") << false;
    QTest::newRow("not there yet at the start") << true;
}

// The broker goes away for a while in the middle of a watch, or is not there yet when it
// starts: readings beyond the small queue are dropped and counted, the rest arrive once it is
// back, and every reading watch wrote either reached the subscriber or is in the dropped count.
void TestCliMqtt::publishingResumesAfterTheBrokerRestarts() {
    QFETCH(bool, awayAtTheStart);
    Broker broker(false);
    QVERIFY(broker.start());
    Subscriber subscriber(broker, QStringLiteral("plant/line1"));
    QVERIFY(subscriber.ready()); // its session outlives the broker's restarts
    if (awayAtTheStart)
        broker.stop();
    // Three stations every 100 ms make about 30 readings a second, the rate that the waits below
    // are measured against.
    SimProcess bus({"--line", "--baud", "19200", "--sensor", "1:lux=100", "--sensor",
                    "5:turnaround=20,lux=500", "--sensor", "7:lux=700"});
    QProcess cli;
    cli.start(QStringLiteral(RX4418K_CLI_PATH),
              {"--port", bus.path(), "--baud", "19200", "watch", "--stations", "1,5,7", "--period",
               "100", "--mqtt-queue", "10", "--mqtt",
               QStringLiteral("mqtt://127.0.0.1:%1/plant/line1").arg(broker.port())});
    if (!awayAtTheStart) {
        // Fifteen messages are five rounds of three stations, so the connection is well in use
        // before the broker is taken away.
        QVERIFY(QTest::qWaitFor([&] { return subscriber.messages(u"*").size() >= 15; }, 10000));
        broker.stop();
    }
    // Away long enough for far more readings than the queue holds (30 a second).
    const auto rowsNow = [&] { return cli.peek(1 << 20).count('\n'); };
    // rowsNow() peeks at the output without consuming it, so its count keeps growing and the final
    // readAllStandardOutput() still returns every row from the start.
    const qsizetype rowsAtStop = rowsNow();
    // 45 rows take about a second and a half. The queue holds 10 of them, so some 35 have to be
    // dropped, which leaves a margin over the 30 demanded below.
    QVERIFY(QTest::qWaitFor([&] { return rowsNow() >= rowsAtStop + 45; }, 10000));
    QVERIFY(broker.start());
    // 30 further messages are more than the queue of 10 could hold, so its backlog alone does not
    // satisfy the wait: new readings must be flowing again.
    const qsizetype heardBefore = subscriber.messages(u"*").size();
    QVERIFY(QTest::qWaitFor([&] { return subscriber.messages(u"*").size() >= heardBefore + 30; },
                            20000));
    ::kill(pid_t(cli.processId()), SIGINT);
    QVERIFY(QTest::qWaitFor([&] { return cli.state() == QProcess::NotRunning; }, 10000));
    const QString err = QString::fromUtf8(cli.readAllStandardError());
    const QStringList rows =
        QString::fromUtf8(cli.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    if (awayAtTheStart) {
        QVERIFY2(err.contains(QStringLiteral("not reached yet; trying again")), qPrintable(err));
    } else {
        QVERIFY2(err.contains(QStringLiteral("mqtt: lost 127.0.0.1:")), qPrintable(err));
        QVERIFY2(err.contains(QStringLiteral("mqtt: connected again")), qPrintable(err));
    }
    const MqttCounts counts = mqttCounts(err);
    QVERIFY2(counts.dropped >= 30, qPrintable(err));
    QCOMPARE(counts.undelivered, 0);
    // Each reading once (QoS 1 may bring one twice across the restart), by topic and time.
    QSet<QString> rowKeys;
    // A row begins with the time and then the station, and the key turns them round to "station
    // time". The JSON's time must be the same text as the row's, or the keys would not meet.
    for (const QString &row : rows)
        rowKeys.insert(row.section(u' ', 1, 1) + u' ' + row.section(u' ', 0, 0));
    QSet<QString> received;
    // Rebuilt from all messages on each try. The set folds repeated deliveries into one, and the
    // summary is passed over because it has no "station" key. It holds once received plus dropped
    // equals the rows: with 200 rows and 40 dropped, 160 different readings must have arrived.
    const auto collect = [&] {
        received.clear();
        for (const QByteArray &payload : subscriber.messages(u"*")) {
            const QJsonObject reading = QJsonDocument::fromJson(payload).object();
            if (reading.contains(u"station"))
                received.insert(QString::number(reading.value(u"station").toInt()) + u' ' +
                                reading.value(u"time").toString());
        }
        return qsizetype(received.size()) + counts.dropped == rows.size();
    };
    QVERIFY2(QTest::qWaitFor(collect, 10000),
             qPrintable(QStringLiteral("%1 rows, %2 received, %3 dropped")
                            .arg(rows.size())
                            .arg(received.size())
                            .arg(counts.dropped)));
    // The sum alone could agree by chance; this also demands that each reading received is one
    // that watch printed.
    QVERIFY(rowKeys.contains(received));
    // The program's count is compared with different readings, so a message that reached the
    // subscriber twice must still be counted as one delivery.
    QCOMPARE(counts.delivered, received.size() + 1); // and the summary
    QVERIFY(QTest::qWaitFor([&] { return subscriber.messages(u"status").size() == 1; }, 5000));
}

void TestCliMqtt::aBrokerThatDropsAttemptsHoldsNothingUp_data() {
    QTest::addColumn<bool>("bySignal");
    QTest::addColumn<int>("afterMs"); // how long the watch runs before the signal
    // Without a signal the watch ends by itself after its count, and the 0 is not used.
    QTest::newRow("--count") << false << 0;
    QTest::newRow("SIGTERM during the first attempt") << true << 1500;
    QTest::newRow("SIGTERM during a later attempt") << true << 33000;
}

// A broker address that never answers a connection attempt: the watch ends within the end's
// 3 s wait (and a little for the summary), every reading and the summary counted as not
// delivered, and the port is free again at once for the next run.
void TestCliMqtt::aBrokerThatDropsAttemptsHoldsNothingUp() {
    QFETCH(bool, bySignal);
    QFETCH(int, afterMs);
    SilentListener broker;
    QVERIFY(broker.port() > 0);
    // Checked first because the test depends on the kernel staying silent; if it answered, the
    // timings below would prove nothing.
    QVERIFY(broker.dropsAttempts());
    SimProcess bus({"--line", "--baud", "19200", "--sensor", "1:lux=100"});
    const QString url = QStringLiteral("mqtt://127.0.0.1:%1/plant/line1").arg(broker.port());
    QStringList arguments{"--port", bus.path(), "--baud", "19200", "watch", "--period", "100"};
    if (!bySignal)
        arguments << QStringList{"--count", "3"};
    QProcess cli;
    QElapsedTimer ending;
    // Started before the program, so in the --count row the limit covers its start and its polls
    // too. The signal rows restart it just before the signal and measure only the ending.
    ending.start();
    cli.start(QStringLiteral(RX4418K_CLI_PATH), arguments + QStringList{"--mqtt", url});
    QVERIFY(cli.waitForStarted());
    if (bySignal) {
        // Also a check in itself: the watch must still be running after afterMs, so an unanswered
        // connection does not end it early.
        QVERIFY(!QTest::qWaitFor([&] { return cli.state() == QProcess::NotRunning; }, afterMs));
        ending.restart();
        ::kill(pid_t(cli.processId()), SIGTERM);
    }
    QVERIFY(QTest::qWaitFor([&] { return cli.state() == QProcess::NotRunning; }, 20000));
    const qint64 tookMs = ending.elapsed();
    const QString err = QString::fromUtf8(cli.readAllStandardError());
    // A process killed by SIGTERM would report CrashExit, so this shows that the signal was
    // handled and the program left by itself.
    QCOMPARE(cli.exitStatus(), QProcess::NormalExit);
    QCOMPARE(cli.exitCode(), 4);
    // 3 s for the broker, the rest for the polls of --count and the summary.
    QVERIFY2(tookMs < 4500, qPrintable(QStringLiteral("%1 ms\n%2").arg(tookMs).arg(err)));
    const qsizetype rows = QString::fromUtf8(cli.readAllStandardOutput()).count(u'\n');
    if (!bySignal)
        QCOMPARE(rows, 3);
    const MqttCounts counts = mqttCounts(err);
    QCOMPARE(counts.delivered, 0);
    // With a signal the number of readings depends on timing, so the rows printed are the measure:
    // each is one undelivered message, plus the summary. With --count 3 that makes 4.
    QCOMPARE(counts.undelivered, rows + 1);
    QVERIFY2(err.contains(QStringLiteral("rx4418k: mqtt: %1 messages not delivered").arg(rows + 1)),
             qPrintable(err));
    // Nothing of it is left holding the port.
    QProcess next;
    next.start(QStringLiteral(RX4418K_CLI_PATH),
               {"--port", bus.path(), "--baud", "19200", "watch", "--count", "1"});
    QVERIFY(next.waitForFinished(10000));
    QCOMPARE(next.exitCode(), 0);
}

void TestCliMqtt::prefixesATopicCannotHoldAreRefused_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("reason");
    const QString wildcards = QStringLiteral("cannot hold the wildcards # and +");
    const QString text = QStringLiteral("cannot hold anything but UTF-8 text");
    const QString port = QStringLiteral("the port must be 1 to 65535");
    QTest::newRow("NUL") << "mqtt://127.0.0.1/a%00b"
                         << "cannot hold a NUL character";
    // In a URL an unencoded # begins the fragment, so the path alone would be just "a"; the
    // refusal has to look beyond the path.
    QTest::newRow("# as a URL fragment") << "mqtt://127.0.0.1/a#b" << wildcards;
    QTest::newRow("# alone") << "mqtt://127.0.0.1/a/#" << wildcards;
    QTest::newRow("# encoded") << "mqtt://127.0.0.1/a%23b" << wildcards;
    QTest::newRow("+") << "mqtt://127.0.0.1/a/+/b" << wildcards;
    QTest::newRow("a query") << "mqtt://127.0.0.1/a?x=1"
                             << "cannot hold a query";
    // A question mark with nothing behind it still counts as a query.
    QTest::newRow("an empty query") << "mqtt://127.0.0.1/a?"
                                    << "cannot hold a query";
    QTest::newRow("a newline") << "mqtt://127.0.0.1/a%0Ab" << text;
    QTest::newRow("DEL") << "mqtt://127.0.0.1/a%7Fb" << text;
    // The byte FF does not occur in valid UTF-8.
    QTest::newRow("not UTF-8") << "mqtt://127.0.0.1/a%FFb" << text;
    // MQTT limits a topic to 65535 bytes. The 65530 of this prefix would fit alone, but /status
    // adds 7 and makes 65537.
    QTest::newRow("too long") << "mqtt://127.0.0.1/" + QString(65530, u'x') << "65535 bytes";
    QTest::newRow("no prefix") << "mqtt://127.0.0.1/"
                               << "needs a topic prefix";
    QTest::newRow("port 0") << "mqtt://127.0.0.1:0/a" << port;
    QTest::newRow("port 65536") << "mqtt://127.0.0.1:65536/a" << port;
    // Too large even for a 64-bit integer, yet the reason given must be the same as for 65536.
    QTest::newRow("port beyond any number") << "mqtt://127.0.0.1:99999999999999999999/a" << port;
}

// A prefix that no topic can begin with is a usage error with its reason, found before the
// port opens (this one does not exist), instead of readings published elsewhere or never.
void TestCliMqtt::prefixesATopicCannotHoldAreRefused() {
    QFETCH(QString, url);
    QFETCH(QString, reason);
    QProcess cli;
    cli.start(QStringLiteral(RX4418K_CLI_PATH),
              {"--port", "/dev/tst-cli-mqtt-no-such-port", "watch", "--count", "1", "--mqtt", url});
    QVERIFY(cli.waitForFinished(10000));
    const QString err = QString::fromUtf8(cli.readAllStandardError());
    // Status 2 is the usage error, distinct from the 4 that the other tests expect for undelivered
    // messages.
    QCOMPARE(cli.exitCode(), 2);
    QVERIFY2(err.startsWith(QStringLiteral("rx4418k: --mqtt")), qPrintable(err));
    QVERIFY2(err.contains(reason), qPrintable(err));
    // Exactly one line: the reason, with no usage text or second error after it.
    QCOMPARE(err.count(u'\n'), 1);
}

void TestCliMqtt::prefixesArriveAsWritten_data() {
    QTest::addColumn<QString>("prefix"); // as written in the URL
    QTest::addColumn<QString>("topic");  // the prefix the broker sees
    QTest::newRow("plain") << "plant/line1"
                           << "plant/line1";
    // Kept as it is, the slash would give topics with an empty level, such as plant/line1//1.
    QTest::newRow("a slash at the end") << "plant/line1/"
                                        << "plant/line1";
    QTest::newRow("an encoded percent sign") << "plant/a%25b"
                                             << "plant/a%b";
    QTest::newRow("a dollar sign") << "plant/%24x"
                                   << "plant/$x";
    // E5 85 89 are the UTF-8 bytes of U+5149.
    QTest::newRow("non-ASCII") << "plant/%E5%85%89" << QStringLiteral("plant/\u5149");
    // Once decoded, the slash separates topic levels like any other.
    QTest::newRow("an encoded slash") << "plant%2Fline1"
                                      << "plant/line1";
}

// What the URL says, decoded once, is the topic the broker gets.
void TestCliMqtt::prefixesArriveAsWritten() {
    QFETCH(QString, prefix);
    QFETCH(QString, topic);
    Broker broker(false);
    QVERIFY(broker.start());
    // Subscribes under the decoded topic, so a prefix published in any other form is not found by
    // the checks at the end.
    Subscriber subscriber(broker, topic);
    QVERIFY(subscriber.ready());
    SimProcess bus({"--line", "--baud", "19200", "--sensor", "1:lux=100"});
    QProcess cli;
    // The prefix is filled in last. Put in before the port, a %25 in it would itself be taken for
    // a place marker by the next arg().
    cli.start(QStringLiteral(RX4418K_CLI_PATH),
              {"--port", bus.path(), "--baud", "19200", "watch", "--count", "1", "--mqtt",
               QStringLiteral("mqtt://127.0.0.1:%1/%2").arg(broker.port()).arg(prefix)});
    QVERIFY(cli.waitForFinished(10000));
    QCOMPARE(cli.exitCode(), 0);
    // The summary is sent at the end of the watch, so once it is here the reading before it should
    // be too, and the counts below can be taken without another wait.
    QVERIFY(QTest::qWaitFor([&] { return subscriber.messages(u"status").size() == 1; }, 5000));
    QCOMPARE(subscriber.messages(u"1").size(), 1);
    // One reading and the summary, and nothing else under the prefix.
    QCOMPARE(subscriber.messages(u"*").size(), 2);
}

// Needs no display, as it creates only a QCoreApplication. The moc file is included because the
// class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestCliMqtt)
#include "tst_cli_mqtt.moc"
