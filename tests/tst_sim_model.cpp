/*
 * Checks a simulated RTU sensor from the inside out: register exchanges on the bare model, framing
 * and lengths in the codec, whole servers and a bus on an in-memory line, and the option parser.
 * Request bytes enter straight through SensorModel::handle or through LoopLine::arrive, whose
 * signal drives a server that writes its reply back into the same line. The framing test passes
 * its own time points and never waits. The server tests use real timers and let the event loop run
 * where a silence, a delay or line time has to pass.
 */
#include "codec/frame.h"
#include "codec/line_timing.h"
#include "sim/bus.h"
#include "sim/options.h"
#include "sim/rtu_server.h"
#include "sim/sensor_model.h"

#include <QSignalSpy>
#include <QTest>

// The virtual sensor: its register model, its RTU framing and its options.
class TestSimModel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls each _data slot first and then runs the slot of the same name once for every
    // row, so a pair must keep matching names and column names.
    void exchanges_data();
    void exchanges();
    void badChecksumAndShortFramesAreIgnored();
    void frameSilence();
    void framing_data();
    void framing();
    void requestLengths_data();
    void requestLengths();
    void serverAnswers();
    void faults();
    void clientGoneForgetsPendingReplies();
    void clientGoneFreesTheTimedLine();
    void options_data();
    void options();
    void sensorOptions_data();
    void sensorOptions();
    void instantLineAnswersInStationOrder();
};

namespace {

// A line the test writes into and reads out of.
class LoopLine final : public sim::Line {
public:
    // Appends, so replies pile up in one array until a test clears it; a stray earlier reply
    // therefore stays visible in front of the expected one.
    bool write(const QByteArray &bytes) override {
        written += bytes;
        ++writes;
        return true;
    }
    QString clientPath() const override { return QStringLiteral("loop"); }
    // Takes hex, not raw bytes. The signal is delivered directly within the thread, so whatever
    // the server does without a timer has happened by the time this returns.
    void arrive(const QByteArray &hex) { Q_EMIT received(QByteArray::fromHex(hex)); }
    QByteArray written;
    // Counts calls rather than bytes, which is how a reply sent in one piece is told from one sent
    // byte by byte.
    int writes = 0;
};

} // namespace

// steps: "request>reply" in hex without their checksums, which the test appends to both, one
// after the other on the same sensor; "-" for no reply.
void TestSimModel::exchanges_data() {
    QTest::addColumn<double>("lux");
    QTest::addColumn<QStringList>("steps");
    QTest::newRow("the tool's default query") << 1234.0 << QStringList{"010300000001>01030204D2"};
    // The reply's byte count is 0C, 12 bytes for six registers: 04D2 is the 1234 lux, 2710 (10000)
    // is a scale of 1.0000 and 01F4 (500) is an offset of zero lux, as the scale and offset rows
    // below show.
    QTest::newRow("registers 0 to 5 hold the defaults")
        << 1234.0 << QStringList{"010300000006>01030C04D2271001F402BC0DACFFFF"};
    QTest::newRow("count 8 past register 5 is exception 02")
        << 1.0 << QStringList{"010300000008>018302"};
    QTest::newRow("count 0 is exception 03") << 1.0 << QStringList{"010300000000>018303"};
    QTest::newRow("count 126 is exception 03") << 1.0 << QStringList{"01030000007E>018303"};
    // 125 passes the count check, which 126 does not, so the address range decides: registers 0 to
    // 124 run past 5. Together the two rows pin both the limit and the order of the checks.
    QTest::newRow("count 125 is judged by its address: 02")
        << 1.0 << QStringList{"01030000007D>018302"};
    QTest::newRow("past register 5 is exception 02") << 1.0 << QStringList{"010300050002>018302"};
    QTest::newRow("function 4 is exception 01") << 1.0 << QStringList{"010400000001>018401"};
    QTest::newRow("function 16 (13 bytes) is exception 01")
        << 1.0 << QStringList{"011000010002040001000A>019001"};
    QTest::newRow("function 17 (4 bytes) is exception 01") << 1.0 << QStringList{"0111>019101"};
    // Two extra bytes make this frame 10 bytes with its checksum instead of 8. The checksum is
    // right, so only the length can be the reason for silence.
    QTest::newRow("function 3 of the wrong length is ignored")
        << 1.0 << QStringList{"0103000000010000>-"};
    // Written at 0A01 and read back at register 1. 4E20 is 20000, twice the default 10000, so 1234
    // lux becomes 2468, which is 09A4.
    QTest::newRow("scale 2.0000 is echoed and doubles the lux")
        << 1234.0
        << QStringList{"01060A014E20>01060A014E20", "010300010001>0103024E20",
                       "010300000001>01030209A4"};
    // The offset counts from 500: 600 - 500 = 100, and 1234 + 100 = 1334, which is 0536.
    QTest::newRow("offset 600 adds 100 lux")
        << 1234.0 << QStringList{"01060A020258>01060A020258", "010300000001>0103020536"};
    // EA60 is 60000, a scale of 6.0: 20000 lux would become 120000, which does not fit a 16-bit
    // register and must stop at FFFF instead of wrapping round.
    QTest::newRow("lux clamps at 65535")
        << 20000.0 << QStringList{"01060A01EA60>01060A01EA60", "010300000001>010302FFFF"};
    // Offset 0 means 500 lux less, so 0 lux would turn out negative; the register is unsigned and
    // must read 0.
    QTest::newRow("lux clamps at 0")
        << 0.0 << QStringList{"01060A020000>01060A020000", "010300000001>0103020000"};
    QTest::newRow("write outside the parameters is exception 02")
        << 1.0 << QStringList{"01060A060001>018602"};
    // The reply is no echo of the write: it already comes from station 9 and carries a byte count
    // of 1 and the new address. The next two steps show that the old address has gone silent and
    // the new one answers.
    QTest::newRow("address change answers from the new address")
        << 1.0 << QStringList{"01060B000009>09060109", "010300000001>-", "090300000001>0903020001"};
    QTest::newRow("address 0 is exception 03") << 1.0 << QStringList{"01060B000000>018603"};
    // Sent to FA rather than to the sensor's own station; the last byte of the reply tells which
    // station it is.
    QTest::newRow("address read") << 1.0 << QStringList{"FA2502000001>FA250101"};
    QTest::newRow("another station is ignored") << 1.0 << QStringList{"020300000001>-"};
    // Nothing comes back from a broadcast, so the second step reads the scale register to prove
    // that the write took effect.
    QTest::newRow("broadcast write is carried out, unanswered")
        << 1234.0 << QStringList{"00060A014E20>-", "010300010001>0103024E20"};
    QTest::newRow("broadcast address change, unanswered")
        << 1.0 << QStringList{"00060B000007>-", "010300000001>-", "070300000001>0703020001"};
    QTest::newRow("broadcast read is ignored") << 1.0 << QStringList{"000300000001>-"};
    QTest::newRow("broadcast of an unknown function is ignored") << 1.0 << QStringList{"0011>-"};
}

void TestSimModel::exchanges() {
    QFETCH(double, lux);
    QFETCH(QStringList, steps);
    // One sensor serves all steps of a row, so a scale, offset or address written in one step
    // still holds in the next; each row starts with a new sensor at the defaults.
    sim::SensorModel sensor([lux] { return lux; });
    for (const QString &step : steps) {
        const QByteArray request =
            codec::withChecksum(QByteArray::fromHex(step.section(u'>', 0, 0).toLatin1()));
        const QString expected = step.section(u'>', 1);
        // The "-" is kept as it is, since it has no bytes to put a checksum on. Other replies are
        // compared as upper-case hex, which makes a failure readable.
        const QString expectedReply =
            expected == u"-"
                ? expected
                : QString::fromLatin1(codec::withChecksum(QByteArray::fromHex(expected.toLatin1()))
                                          .toHex()
                                          .toUpper());
        const auto reply = sensor.handle(request);
        QCOMPARE(reply ? QString::fromLatin1(reply->toHex().toUpper()) : QStringLiteral("-"),
                 expectedReply);
    }
}

void TestSimModel::badChecksumAndShortFramesAreIgnored() {
    sim::SensorModel sensor([] { return 1.0; });
    // The right checksum ends in 0A; the last byte is one too high.
    QVERIFY(!sensor.handle(QByteArray::fromHex("010300000001840B")));
    // The same request cut off after 7 bytes, in the middle of its checksum.
    QVERIFY(!sensor.handle(QByteArray::fromHex("01030000000184")));
    QVERIFY(!sensor.handle(QByteArray::fromHex("0103")));
}

void TestSimModel::frameSilence() {
    // 3.5 characters of 11 bits are 38.5 bits, which take 4010 us at 9600 baud and 2005 us at
    // 19200.
    QCOMPARE(codec::frameSilence(9600), std::chrono::microseconds(4010));
    QCOMPARE(codec::frameSilence(19200), std::chrono::microseconds(2005));
    // The same sum would give about 1002 us here; above 19200 baud Modbus RTU uses a fixed 1750 us
    // instead.
    QCOMPARE(codec::frameSilence(38400), std::chrono::microseconds(1750));
}

// chunks: "at_us:hex", handed over at that moment; frames: "hex@us", each frame and the moment
// it was complete.
void TestSimModel::framing_data() {
    QTest::addColumn<int>("baud");
    QTest::addColumn<bool>("timed");
    QTest::addColumn<QStringList>("chunks");
    QTest::addColumn<QStringList>("frames");
    const QString request = QStringLiteral("010300000001840A");
    // The length of a function 3 request is known from its start, so the frame is handed on at
    // once, without waiting for the silence.
    QTest::newRow("a request is complete at its 8th byte")
        << 9600 << false << QStringList{"0:" + request} << QStringList{request + "@0"};
    QTest::newRow("pieces 3.9 ms apart are joined")
        << 9600 << false << QStringList{"0:0103", "3900:00000001840A"}
        << QStringList{request + "@3900"};
    // The first piece ends at 0 + 4010 us, before the second arrives. The rest begins with 00 00,
    // a function of unknown length, so it too ends by silence, at 4100 + 4010 = 8110.
    QTest::newRow("pieces 4.1 ms apart are two frames")
        << 9600 << false << QStringList{"0:0103", "4100:00000001840A"}
        << QStringList{"0103@4010", "00000001840A@8110"};
    QTest::newRow("at 19200 pieces 2.1 ms apart are two frames")
        << 19200 << false << QStringList{"0:0103", "2100:00000001840A"}
        << QStringList{"0103@2005", "00000001840A@4105"};
    // More bytes than the known length have come in one piece, so the early end at 8 bytes does
    // not apply. The whole lot waits for the silence and comes out undivided.
    QTest::newRow("two requests at once are one frame")
        << 9600 << false << QStringList{"0:" + request + request}
        << QStringList{request + request + "@4010"};
    QTest::newRow("a request and junk at once are one frame")
        << 9600 << false << QStringList{"0:" + request + "FF"} << QStringList{request + "FF@4010"};
    QTest::newRow("function 16's byte count gives its length")
        << 9600 << false << QStringList{"0:011000010002040001000A1234"}
        << QStringList{"011000010002040001000A1234@0"};
    QTest::newRow("function 17 waits for the silence")
        << 9600 << false << QStringList{"0:0111C02C"} << QStringList{"0111C02C@4010"};
    // Here the bytes take their time on the line at 10 bits each: 80 bits at 9600 baud are 8333
    // us, and the 4010 us of silence bring the end to 12343. Even a request of known length waits
    // for that silence.
    QTest::newRow("timed line: 8 characters, then the silence")
        << 9600 << true << QStringList{"0:" + request} << QStringList{request + "@12343"};
    QTest::newRow("timed line at 19200")
        << 19200 << true << QStringList{"0:" + request} << QStringList{request + "@6171"};
    // The first request occupies the line until 8333 us, so the one handed over at 5000 follows it
    // without a gap. 16 characters take 16666 us, and with the silence the joint frame ends at
    // 20676.
    QTest::newRow("timed line: a second request queues behind the first")
        << 9600 << true << QStringList{"0:" + request, "5000:" + request}
        << QStringList{request + request + "@20676"};
}

void TestSimModel::framing() {
    QFETCH(int, baud);
    QFETCH(bool, timed);
    QFETCH(QStringList, chunks);
    QFETCH(QStringList, frames);
    using namespace std::chrono;
    // Only a base for the made-up moments: all times are reported relative to it, so the results
    // do not depend on the real clock.
    const sim::Clock::time_point origin = sim::Clock::now();
    const auto at = [origin](long long us) { return origin + microseconds(us); };
    const auto sinceOrigin = [origin](sim::Clock::time_point t) {
        return QString::number(duration_cast<microseconds>(t - origin).count());
    };
    codec::RtuFramer framer(baud, timed);
    QStringList seen;
    // Plays the part of the timer: ends the waiting frame if its silence ran out by t, and notes
    // the moment it was due, not t. It ends at most one frame per call.
    const auto endAtSilenceBefore = [&](sim::Clock::time_point t) {
        const auto due = framer.silenceDue();
        if (due && *due <= t)
            seen << QString::fromLatin1(framer.endAtSilence()->toHex().toUpper()) + u'@' +
                        sinceOrigin(*due);
    };
    for (const QString &chunk : chunks) {
        const auto when = at(chunk.section(u':', 0, 0).toLongLong());
        // Must come before receive, as a timer would have fired before the later bytes arrived;
        // otherwise a silence that ran out between two chunks would not be recorded at its own
        // moment.
        endAtSilenceBefore(when);
        for (const QByteArray &frame :
             framer.receive(QByteArray::fromHex(chunk.section(u':', 1).toLatin1()), when))
            seen << QString::fromLatin1(frame.toHex().toUpper()) + u'@' + sinceOrigin(when);
    }
    // Ends whatever still waits after the last chunk. The largest time point is only compared,
    // never calculated with, so it cannot overflow.
    endAtSilenceBefore(sim::Clock::time_point::max());
    QCOMPARE(seen, frames);
}

void TestSimModel::requestLengths_data() {
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("length"); // -1: not known (yet)
    QTest::newRow("nothing yet") << "01" << -1;
    QTest::newRow("function 3") << "0103" << 8;
    QTest::newRow("function 6") << "0106" << 8;
    QTest::newRow("address read") << "FA25" << 8;
    // The byte count is the seventh byte and only six are here, so the length cannot be told yet.
    QTest::newRow("function 16 before its count") << "011000010002" << -1;
    // 7 bytes up to and including the count, 4 of data and 2 of checksum make 13.
    QTest::newRow("function 16 with 4 data bytes") << "01100001000204" << 13;
    QTest::newRow("function 15 with 1 data byte") << "010F0001000801" << 10;
    // This function's count comes later, as the eleventh byte: 11 + 2 data bytes + 2 of checksum =
    // 15.
    QTest::newRow("function 23 with 2 data bytes") << "0117000000010001000102" << 15;
    QTest::newRow("function 8 waits for the silence") << "0108" << -1;
    QTest::newRow("function 43 waits for the silence") << "012B" << -1;
}

void TestSimModel::requestLengths() {
    QFETCH(QString, start);
    QFETCH(int, length);
    const auto known = codec::requestLength(QByteArray::fromHex(start.toLatin1()));
    QCOMPARE(known ? int(*known) : -1, length);
}

// On a pseudo-terminal a known request is answered at once, an unknown function after the
// silence; on a timed line the answer leaves one byte at a time.
void TestSimModel::serverAnswers() {
    LoopLine line;
    sim::SensorModel sensor([] { return 42.0; });
    sim::RtuServer server(line, {&sensor}, {}, 9600, false);
    line.arrive("010300000001840A");
    // Compared without running the event loop: the reply has to be written before arrive returns.
    QCOMPARE(line.written.toHex().toUpper(), QByteArray("010302002A399B"));
    line.written.clear();
    line.arrive("0111C02C");
    // Nothing yet, because the silence is counted by a timer; the QTRY below runs the event loop
    // until it has passed.
    QCOMPARE(line.written, QByteArray());
    QTRY_COMPARE(line.written, codec::withChecksum(QByteArray::fromHex("019101")));

    LoopLine timedLine;
    sim::Bus timed(timedLine, {{&sensor, sim::kTurnaround}}, {}, 19200, false);
    timedLine.arrive("010300000001840A");
    // On the timed line even a known request is not answered at once: its characters and the
    // silence have to pass first.
    QCOMPARE(timedLine.written, QByteArray());
    QTRY_COMPARE(timedLine.written.toHex().toUpper(), QByteArray("010302002A399B"));
    // Seven writes for a reply of seven bytes, so each byte went out by itself.
    QCOMPARE(timedLine.writes, 7);
}

void TestSimModel::faults() {
    LoopLine line;
    sim::SensorModel sensor([] { return 42.0; });
    sim::Faults faults;
    faults.dropPercent = 100;
    sim::RtuServer dropping(line, {&sensor}, faults, 9600, false);
    line.arrive("010300000001840A");
    // No waiting is needed: with no delay set, a reply would already have been written when arrive
    // returned.
    QCOMPARE(line.written, QByteArray());

    // A line of its own, since the dropping server is still alive and listening on the first one.
    LoopLine line2;
    faults.dropPercent = 0;
    faults.corruptPercent = 100;
    faults.delay = std::chrono::milliseconds(20);
    sim::RtuServer corrupting(line2, {&sensor}, faults, 9600, false);
    line2.arrive("010300000001840A");
    QCOMPARE(line2.written, QByteArray()); // not before the delay
    // The length stays that of the good reply, 7 bytes; the corruption changes bytes and does not
    // cut or add them.
    QTRY_COMPARE(line2.written.size(), 7);
    QVERIFY(line2.written != QByteArray::fromHex("010302002A399B"));
    // The damage must also be noticeable to a master, so the checksum may not fit the changed
    // bytes.
    QVERIFY(!codec::checksumMatches(line2.written));
}

// A client that goes away takes its unanswered requests with it.
void TestSimModel::clientGoneForgetsPendingReplies() {
    LoopLine line;
    sim::SensorModel sensor([] { return 42.0; });
    sim::Faults faults;
    // The delay keeps the first reply pending, so that there is something to forget when the
    // client goes.
    faults.delay = std::chrono::milliseconds(30);
    sim::RtuServer server(line, {&sensor}, faults, 9600, false);
    line.arrive("010300000001840A");
    Q_EMIT line.clientGone();
    // The next client's request reads two registers: its reply alone must come out, with no
    // one-register reply of the forgotten request before it.
    line.arrive(codec::withChecksum(QByteArray::fromHex("010300000002")).toHex());
    // Both replies would have the same 30 ms delay, so a forgotten one would come out first and
    // stay at the front of written, and this comparison could never succeed.
    QTRY_COMPARE(line.written.toHex().toUpper(),
                 codec::withChecksum(QByteArray::fromHex("010304002A2710")).toHex().toUpper());
}

// A flood takes the timed line for seconds; once its client has gone, the next client's
// request is on a free line and answered within the usual 20 ms, not after the flood.
void TestSimModel::clientGoneFreesTheTimedLine() {
    LoopLine line;
    sim::SensorModel sensor([] { return 42.0; });
    sim::Bus bus(line, {{&sensor, sim::kTurnaround}}, {}, 9600, false);
    line.arrive(QByteArray(8192, '\x55').toHex()); // 8.5 s of line time at 9600
    Q_EMIT line.clientGone();
    line.arrive("010300000001840A");
    // The limit of 1000 ms lies well below the 8.5 s of the flood, so the test fails if the line
    // is still taken.
    QTRY_COMPARE_WITH_TIMEOUT(line.written.toHex().toUpper(), QByteArray("010302002A399B"), 1000);
}

void TestSimModel::options_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("error");
    QTest::newRow("none") << QStringList{} << "";
    // The only valid row with --address. The options test checks the parsed values against the
    // numbers given here, so both have to change together.
    QTest::newRow("all valid") << QStringList{"--address", "7",      "--delay",   "3",
                                              "--drop",    "30",     "--corrupt", "10",
                                              "--seed",    "5",      "--lux",     "100",
                                              "--log",     "--baud", "19200"}
                               << "";
    QTest::newRow("unknown") << QStringList{"--bogus"} << "unknown option '--bogus' (see --help)";
    QTest::newRow("missing value") << QStringList{"--address"} << "--address needs a value";
    QTest::newRow("address 0") << QStringList{"--address", "0"}
                               << "bad value for --address: '0' (1 to 247)";
    QTest::newRow("address 248") << QStringList{"--address", "248"}
                                 << "bad value for --address: '248' (1 to 247)";
    QTest::newRow("drop 101") << QStringList{"--drop", "101"}
                              << "bad value for --drop: '101' (0 to 100)";
    QTest::newRow("delay abc") << QStringList{"--delay", "abc"}
                               << "bad value for --delay: 'abc' (a whole number, 0 to 60000)";
    QTest::newRow("lux -1") << QStringList{"--lux", "-1"}
                            << "bad value for --lux: '-1' (0 to 65535)";
    // NaN compares false with both bounds, so a check for "below the lowest or above the highest"
    // would let it pass; it has to be refused explicitly or by asking for "within the range".
    QTest::newRow("lux nan") << QStringList{"--lux", "nan"}
                             << "bad value for --lux: 'nan' (0 to 65535)";
    QTest::newRow("drop nan") << QStringList{"--drop", "nan"}
                              << "bad value for --drop: 'nan' (0 to 100)";
    QTest::newRow("corrupt nan") << QStringList{"--corrupt", "NaN"}
                                 << "bad value for --corrupt: 'NaN' (0 to 100)";
    QTest::newRow("lux inf") << QStringList{"--lux", "inf"}
                             << "bad value for --lux: 'inf' (0 to 65535)";
    QTest::newRow("lux 70000") << QStringList{"--lux", "70000"}
                               << "bad value for --lux: '70000' (0 to 65535)";
    QTest::newRow("baud 49") << QStringList{"--baud", "49"}
                             << "bad value for --baud: '49' (50 to 4000000)";
    QTest::newRow("seed -1") << QStringList{"--seed", "-1"}
                             << "bad value for --seed: '-1' (0 to 4294967295)";
    QTest::newRow("line on a device")
        << QStringList{"--line", "--device", "/dev/ttyUSB0"}
        << "--line times the pseudo-terminal; a --device line keeps its own time";
    QTest::newRow("Modbus TCP gateway with its timeout")
        << QStringList{"--modbus-tcp", "127.0.0.1:0", "--gateway-timeout", "250", "--line"} << "";
    QTest::newRow("Modbus TCP gateway, IPv6") << QStringList{"--modbus-tcp", "[::1]:1502"} << "";
    QTest::newRow("Modbus TCP not an address")
        << QStringList{"--modbus-tcp", "localhost"}
        << "bad value for --modbus-tcp: 'localhost' (HOST:PORT, HOST a numeric address, PORT 0 "
           "to 65535)";
    QTest::newRow("gateway timeout 0")
        << QStringList{"--modbus-tcp", "127.0.0.1:0", "--gateway-timeout", "0"}
        << "bad value for --gateway-timeout: '0' (1 to 60000)";
    QTest::newRow("gateway timeout without the gateway")
        << QStringList{"--gateway-timeout", "500"}
        << "--gateway-timeout needs --modbus-tcp: only the gateway waits for the stations";
    QTest::newRow("Modbus TCP and RTU over TCP")
        << QStringList{"--modbus-tcp", "127.0.0.1:0", "--tcp", "127.0.0.1:0"}
        << "--modbus-tcp serves the line itself; give it without --tcp and --device";
    QTest::newRow("control without the timed line")
        << QStringList{"--control", "/tmp/bus.ctl"}
        << "--control needs --line: only the timed line's bus takes sensors while it runs";
}

void TestSimModel::options() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, error);
    QString said;
    const auto parsed = sim::parseOptions(arguments, &said);
    // An empty error column stands for arguments that must parse; the message and the result have
    // to agree, so neither a silent failure nor a success with a complaint passes.
    QCOMPARE(parsed.has_value(), error.isEmpty());
    QCOMPARE(said, error);
    if (parsed && arguments.contains(u"--address")) {
        QCOMPARE(parsed->address, 7);
        QCOMPARE(parsed->faults.dropPercent, 30.0);
        QCOMPARE(parsed->faults.delay, std::chrono::milliseconds(3));
        QCOMPARE(*parsed->lux, 100.0);
        QVERIFY(parsed->log && parsed->seeded);
        QCOMPARE(parsed->baud, 19200);
    }
    if (parsed && arguments.contains(u"--modbus-tcp")) {
        QCOMPARE(parsed->modbusTcp, arguments[arguments.indexOf(u"--modbus-tcp") + 1]);
        const bool told = arguments.contains(u"--gateway-timeout");
        // 250 is the value the row with --gateway-timeout gives; the IPv6 row gives none and so
        // checks the default of 1000 ms.
        QCOMPARE(parsed->gatewayTimeout, std::chrono::milliseconds(told ? 250 : 1000));
    }
}

// sensors: each as "station/turnaround us/lux", "-" where it has none of its own, and
// "/prompt" for one that answers without waiting for the silence.
void TestSimModel::sensorOptions_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("sensors");
    QTest::addColumn<QString>("error");
    QTest::newRow("none: one at station 1") << QStringList{} << QStringList{"1/-/-"} << "";
    QTest::newRow("--address places the one sensor")
        << QStringList{"--address", "9"} << QStringList{"9/-/-"} << "";
    // Given as 8, 1, 7 and expected as 1, 7, 8. The turnaround is typed in milliseconds and kept
    // in microseconds, so 60 becomes 60000.
    QTest::newRow("several, in station order")
        << QStringList{"--sensor", "8:turnaround=60", "--sensor", "1", "--sensor", "7:lux=700"}
        << QStringList{"1/-/-", "7/-/700", "8/60000/-"} << "";
    QTest::newRow("both settings, a fraction of a millisecond")
        << QStringList{"--sensor", "3:turnaround=0.25,lux=12.5"} << QStringList{"3/250/12.5"} << "";
    QTest::newRow("prompt, beside a turnaround")
        << QStringList{"--sensor", "3:prompt,turnaround=0.2", "--sensor", "4"}
        << QStringList{"3/200/-/prompt", "4/-/-"} << "";
    QTest::newRow("--prompt for every sensor")
        << QStringList{"--prompt", "--sensor", "3", "--sensor", "4:prompt"}
        << QStringList{"3/-/-/prompt", "4/-/-/prompt"} << "";
    // Two sensors at one station are no error, and sorting by station must leave them in the order
    // given.
    QTest::newRow("two at one station both stay")
        << QStringList{"--sensor", "5", "--sensor", "5:lux=1"} << QStringList{"5/-/-", "5/-/1"}
        << "";
    // Builds the one message shared by all bad --sensor values, with the refused text quoted in
    // full.
    const auto bad = [](const QString &value) {
        return QStringLiteral("bad value for --sensor: '%1' (STATION[:turnaround=MS,lux=N,drop=PCT,"
                              "prompt], STATION 1 to 247, MS 0 to 60000, N 0 to 65535, PCT 0 to "
                              "100, each setting once)")
            .arg(value);
    };
    QTest::newRow("station 0") << QStringList{"--sensor", "0"} << QStringList{} << bad("0");
    QTest::newRow("station 248") << QStringList{"--sensor", "248"} << QStringList{} << bad("248");
    QTest::newRow("unknown setting")
        << QStringList{"--sensor", "7:speed=3"} << QStringList{} << bad("7:speed=3");
    QTest::newRow("turnaround past a minute") << QStringList{"--sensor", "7:turnaround=60001"}
                                              << QStringList{} << bad("7:turnaround=60001");
    QTest::newRow("negative turnaround")
        << QStringList{"--sensor", "7:turnaround=-1"} << QStringList{} << bad("7:turnaround=-1");
    QTest::newRow("a setting twice")
        << QStringList{"--sensor", "7:lux=1,lux=2"} << QStringList{} << bad("7:lux=1,lux=2");
    QTest::newRow("prompt with a value")
        << QStringList{"--sensor", "7:prompt=1"} << QStringList{} << bad("7:prompt=1");
    QTest::newRow("prompt twice") << QStringList{"--sensor", "7:prompt,prompt"} << QStringList{}
                                  << bad("7:prompt,prompt");
    QTest::newRow("empty setting") << QStringList{"--sensor", "7:"} << QStringList{} << bad("7:");
    QTest::newRow("--address beside --sensor")
        << QStringList{"--address", "2", "--sensor", "7"} << QStringList{}
        << "--address and --sensor both place the sensor; give --sensor alone";
}

void TestSimModel::sensorOptions() {
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, sensors);
    QFETCH(QString, error);
    QString said;
    const auto parsed = sim::parseOptions(arguments, &said);
    QCOMPARE(said, error);
    QStringList seen;
    // When parsing fails, seen stays empty, which is what the rows with an error expect.
    if (parsed) {
        for (const sim::SensorSpec &spec : sim::sensorsOnLine(*parsed))
            seen << QStringLiteral("%1/%2/%3")
                            .arg(spec.station)
                            .arg(spec.turnaround ? QString::number(spec.turnaround->count())
                                                 : QStringLiteral("-"))
                            .arg(spec.lux ? QString::number(*spec.lux) : QStringLiteral("-")) +
                        (spec.prompt || parsed->prompt ? QStringLiteral("/prompt") : QString());
    }
    // The general --prompt is not written into each spec, so a sensor counts as prompt if either
    // its own flag or the general one is set.
    QCOMPARE(seen, sensors);
}

// Without the timed line every sensor hears the master's frame at once and they answer one
// after the other, in station order: the address read gets one answer from each.
void TestSimModel::instantLineAnswersInStationOrder() {
    LoopLine line;
    // Two stations that can be told apart by address; the second argument is the station.
    sim::SensorModel one([] { return 1.0; }, 1), seven([] { return 7.0; }, 7);
    sim::RtuServer server(line, {&one, &seven}, {}, 9600, false);
    line.arrive(codec::withChecksum(QByteArray::fromHex("FA2502000001")).toHex());
    QCOMPARE(line.written.toHex().toUpper(), (codec::withChecksum(QByteArray::fromHex("FA250101")) +
                                              codec::withChecksum(QByteArray::fromHex("FA250107")))
                                                 .toHex()
                                                 .toUpper());
    line.arrive(codec::withChecksum(QByteArray::fromHex("070300000001")).toHex());
    line.arrive("0703"); // a bad frame, ended by the silence
    // Two bytes of an 8-byte request are incomplete, so they count as a bad frame only once the
    // silence has passed. Index 1 is station 7.
    QTRY_COMPARE(server.summary().sensors[1].bad, 1);
    const QString summary = sim::formatSummary(server.summary());
    // Both sensors hear all three frames. Station 1 answers only the address read, while station 7
    // also answers the read sent to it, hence 1 against 2.
    QVERIFY2(summary.contains(QStringLiteral("station 1: heard 3, answered 1, bad 1, gaps 0")),
             qPrintable(summary));
    QVERIFY2(summary.contains(QStringLiteral("station 7: heard 3, answered 2, bad 1, gaps 0")),
             qPrintable(summary));
    QVERIFY2(summary.startsWith(QStringLiteral("summary: 9600 baud, instant line: collisions 0")),
             qPrintable(summary));
}

// Without a GUI, but with the application object whose event loop the timers and the QTRY checks
// need.
QTEST_GUILESS_MAIN(TestSimModel)
#include "tst_sim_model.moc"
