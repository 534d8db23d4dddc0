#include "sim/options.h"
#include "sim/rtu_server.h"
#include "sim/sensor_model.h"

#include <QSignalSpy>
#include <QTest>

// The virtual sensor: its register model, its RTU framing and its options.
class TestSimModel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void exchanges_data();
    void exchanges();
    void frameSilence();
    void framing();
    void faults();
    void options_data();
    void options();
};

namespace {

// A line the test writes into and reads out of.
class LoopLine final : public sim::Line {
public:
    bool write(const QByteArray &bytes) override {
        written += bytes;
        return true;
    }
    QString clientPath() const override { return QStringLiteral("loop"); }
    void arrive(const QByteArray &hex) { Q_EMIT received(QByteArray::fromHex(hex)); }
    QByteArray written;
};

} // namespace

// steps: "request>reply" in hex, one after the other on the same sensor; "-" for silence.
void TestSimModel::exchanges_data() {
    QTest::addColumn<double>("lux");
    QTest::addColumn<QStringList>("steps");
    QTest::newRow("the tool's default query")
        << 1234.0 << QStringList{"010300000001840A>01030204D23AD9"};
    QTest::newRow("registers 0 to 5 hold the defaults")
        << 1234.0 << QStringList{"010300000006C5C8>01030C04D2271001F402BC0DACFFFF5BB3"};
    QTest::newRow("count 8 is exception 02") << 1.0 << QStringList{"010300000008440C>018302C0F1"};
    QTest::newRow("count 0 is exception 02") << 1.0 << QStringList{"01030000000045CA>018302C0F1"};
    QTest::newRow("past register 5 is exception 02")
        << 1.0 << QStringList{"010300050002D40A>018302C0F1"};
    QTest::newRow("function 4 is exception 01")
        << 1.0 << QStringList{"01040000000131CA>01840182C0"};
    QTest::newRow("scale 2.0000 is echoed and doubles the lux")
        << 1234.0
        << QStringList{"01060A014E20EFAA>01060A014E20EFAA", "010300010001D5CA>0103024E208C3C",
                       "010300000001840A>01030209A4BFAF"};
    QTest::newRow("offset 600 adds 100 lux")
        << 1234.0
        << QStringList{"01060A0202582B48>01060A0202582B48", "010300000001840A>01030205363B02"};
    QTest::newRow("lux clamps at 65535")
        << 20000.0
        << QStringList{"01060A01EA60949A>01060A01EA60949A", "010300000001840A>010302FFFFB9F4"};
    QTest::newRow("lux clamps at 0")
        << 100.0
        << QStringList{"01060A0200002BD2>01060A0200002BD2", "010300000001840A>0103020000B844"};
    QTest::newRow("write outside the parameters is exception 02")
        << 1.0 << QStringList{"01060A060001ABD3>018602C3A1"};
    QTest::newRow("address change answers from the new address")
        << 1234.0
        << QStringList{"01060B000007CA2C>07060107A103", "010300000001840A>-",
                       "070300000001846C>07030204D2B2D9"};
    QTest::newRow("address 0 is exception 03") << 1.0 << QStringList{"01060B0000008BEE>0186030261"};
    QTest::newRow("address read") << 1.0 << QStringList{"FA250200000199FE>FA250101E167"};
    QTest::newRow("bad checksum is ignored") << 1.0 << QStringList{"010300000001840B>-"};
    QTest::newRow("another station is ignored") << 1.0 << QStringList{"0203000000018439>-"};
    QTest::newRow("a short frame is ignored") << 1.0 << QStringList{"01030000000184>-"};
}

void TestSimModel::exchanges() {
    QFETCH(double, lux);
    QFETCH(QStringList, steps);
    sim::SensorModel sensor([lux] { return lux; });
    for (const QString &step : steps) {
        const QByteArray request = QByteArray::fromHex(step.section(u'>', 0, 0).toLatin1());
        const QString expected = step.section(u'>', 1);
        const auto reply = sensor.handle(request);
        QCOMPARE(reply ? QString::fromLatin1(reply->toHex().toUpper()) : QStringLiteral("-"),
                 expected);
    }
}

void TestSimModel::frameSilence() {
    QCOMPARE(sim::frameSilence(9600), std::chrono::microseconds(4010));
    QCOMPARE(sim::frameSilence(19200), std::chrono::microseconds(2005));
    QCOMPARE(sim::frameSilence(38400), std::chrono::microseconds(1750));
}

// Eight bytes make a request at once; fewer wait for the silence and then are judged.
void TestSimModel::framing() {
    LoopLine line;
    sim::SensorModel sensor([] { return 42.0; });
    sim::RtuServer server(line, sensor, {}, 9600, false);
    line.arrive("0103");
    line.arrive("000000");
    line.arrive("01840A0103"); // completes the first request, starts a second
    QCOMPARE(line.written.toHex().toUpper(), QByteArray("010302002A399B"));
    QCOMPARE(server.framesIn(), 1);
    QTRY_COMPARE(server.framesIn(), 2); // the two left over end at the silence
    QCOMPARE(line.written.size(), 7);
}

void TestSimModel::faults() {
    LoopLine line;
    sim::SensorModel sensor([] { return 42.0; });
    sim::Faults faults;
    faults.dropPercent = 100;
    sim::RtuServer dropping(line, sensor, faults, 9600, false);
    line.arrive("010300000001840A");
    QCOMPARE(line.written, QByteArray());

    LoopLine line2;
    faults.dropPercent = 0;
    faults.corruptPercent = 100;
    faults.delay = std::chrono::milliseconds(20);
    sim::RtuServer corrupting(line2, sensor, faults, 9600, false);
    line2.arrive("010300000001840A");
    QCOMPARE(line2.written, QByteArray()); // not before the delay
    QTRY_COMPARE(line2.written.size(), 7);
    QVERIFY(line2.written != QByteArray::fromHex("010302002A399B"));
    QVERIFY(!sim::crcMatches(line2.written));
}

void TestSimModel::options_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("error");
    QTest::newRow("none") << QStringList{} << "";
    QTest::newRow("all valid") << QStringList{"--address", "7",      "--delay",   "3",
                                              "--drop",    "30",     "--corrupt", "10",
                                              "--seed",    "5",      "--lux",     "100",
                                              "--log",     "--baud", "19200"}
                               << "";
    QTest::newRow("unknown") << QStringList{"--bogus"} << "unknown option '--bogus' (see --help)";
    QTest::newRow("missing value") << QStringList{"--address"} << "--address needs a value";
    QTest::newRow("address 0") << QStringList{"--address", "0"} << "bad value for --address: '0'";
    QTest::newRow("address 248") << QStringList{"--address", "248"}
                                 << "bad value for --address: '248'";
    QTest::newRow("drop 101") << QStringList{"--drop", "101"} << "bad value for --drop: '101'";
    QTest::newRow("delay abc") << QStringList{"--delay", "abc"} << "bad value for --delay: 'abc'";
    QTest::newRow("lux -1") << QStringList{"--lux", "-1"} << "bad value for --lux: '-1'";
}

void TestSimModel::options() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, error);
    QString said;
    const auto parsed = sim::parseOptions(arguments, &said);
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
}

QTEST_GUILESS_MAIN(TestSimModel)
#include "tst_sim_model.moc"
