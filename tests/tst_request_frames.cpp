#include "codec/frame.h"
#include "codec/requests.h"

#include <QTest>

// The five requests' frames, each built whole: the bytes the sensor's protocol fixes.
class TestRequestFrames : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void framesOfTheFiveRequests_data();
    void framesOfTheFiveRequests();
};

void TestRequestFrames::framesOfTheFiveRequests_data() {
    QTest::addColumn<QByteArray>("built");
    QTest::addColumn<QByteArray>("expected"); // hex, checksum included
    const auto bytes = [](const codec::Frame &frame) { return codec::toBytes(frame); };
    QTest::newRow("data query, the window's defaults")
        << bytes(codec::registerReadFrame(1, 3, 0, 1)) << QByteArray("010300000001840A");
    QTest::newRow("data query, seven registers from 2 with function 4")
        << bytes(codec::registerReadFrame(0x11, 4, 2, 7)) << QByteArray("110400020007");
    QTest::newRow("parameter read: one register")
        << bytes(codec::registerReadFrame(1, 3, 3, 1)) << QByteArray("010300030001740A");
    QTest::newRow("parameter write, row 0 at 0x0A01")
        << bytes(codec::parameterWriteFrame(1, 0, 10000)) << QByteArray("01060A012710C1EE");
    QTest::newRow("parameter write, row 4 at 0x0A05, high byte first")
        << bytes(codec::parameterWriteFrame(2, 4, 0xABCD)) << QByteArray("02060A05ABCD");
    QTest::newRow("address read") << bytes(codec::addressReadFrame()) << QByteArray("FA2502000001");
    QTest::newRow("address change, 1 to 35")
        << bytes(codec::addressChangeFrame(1, 35)) << QByteArray("01060B000023");
}

// Where the expected hex stops short of the checksum, the built frame's own checksum must
// match its first six bytes.
void TestRequestFrames::framesOfTheFiveRequests() {
    QFETCH(QByteArray, built);
    QFETCH(QByteArray, expected);
    QCOMPARE(built.size(), qsizetype(codec::kRequestLength));
    QVERIFY(codec::checksumMatches(built));
    QCOMPARE(built.toHex().toUpper().left(expected.size()), expected);
}

QTEST_MAIN(TestRequestFrames)
#include "tst_request_frames.moc"
