/*
 * Table-driven checks of the codec functions: the CRC-16 of a span of bytes, the frames that carry
 * it, two hex renderings, and the cutting of a joined byte stream into frames. A slot with a _data
 * partner runs once per row of that table. The checksum table serves two tests, first against the
 * bare CRC functions and then against those that append, fill in and verify the pair. Byte
 * sequences are written as hex text and turned into raw bytes before use.
 */
#include "codec/crc16.h"
#include "codec/frame.h"
#include "codec/hex_text.h"
#include "codec/rtu_framer.h"

#include <QTest>
#include <algorithm>
#include <span>
#include <vector>

namespace {
// The braces pick the vector's iterator-range constructor, and each char is converted to an
// unsigned byte, so FA arrives as 0xFA even where char is signed.
std::vector<std::uint8_t> bytesOf(const QByteArray &hex) {
    const QByteArray raw = QByteArray::fromHex(hex);
    return {raw.begin(), raw.end()};
}
} // namespace

class TestCodec : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void crcOfBytes_data();
    void crcOfBytes();
    void checksumOfFrames_data();
    void checksumOfFrames();
    void formatHex_data();
    void formatHex();
    void echoTextOfFrame();
    void dumpTextOfReply_data();
    void dumpTextOfReply();
    void framesTakenTogether_data();
    void framesTakenTogether();
};

// Rows named by the bytes covered; the expected pair is what goes after them on the line
// (frame bytes 6 and 7 of a request: low-order byte first).
void TestCodec::crcOfBytes_data() {
    QTest::addColumn<QByteArray>("covered");
    QTest::addColumn<int>("low");
    QTest::addColumn<int>("high");
    QTest::newRow("\"123456789\" check value 4B37")
        << QByteArray("313233343536373839") << 0x37 << 0x4B;
    // With nothing to process, the register keeps its starting value FFFF, so both halves are FF.
    QTest::newRow("no byte: the initial register") << QByteArray() << 0xFF << 0xFF;
    QTest::newRow("01 03 00 00 00 01 default query") << QByteArray("010300000001") << 0x84 << 0x0A;
    QTest::newRow("02 03 00 00 00 01 station 2") << QByteArray("020300000001") << 0x84 << 0x39;
    QTest::newRow("01 03 00 00 00 07 length 7") << QByteArray("010300000007") << 0x04 << 0x08;
    QTest::newRow("FA 25 02 00 00 01 address read") << QByteArray("FA2502000001") << 0x99 << 0xFE;
    QTest::newRow("01 03 00 01 00 01 row 0 read") << QByteArray("010300010001") << 0xD5 << 0xCA;
    QTest::newRow("01 06 0A 01 27 10 row 0 write") << QByteArray("01060A012710") << 0xC1 << 0xEE;
    QTest::newRow("01 06 0B 00 00 23 address 35") << QByteArray("01060B000023") << 0xCA << 0x37;
    QTest::newRow("01 03 02 00 2A reply") << QByteArray("010302002A") << 0x39 << 0x9B;
}

void TestCodec::crcOfBytes() {
    QFETCH(QByteArray, covered);
    QFETCH(int, low);
    QFETCH(int, high);
    // The bytes behind the span must not count: the span is cut out of a longer buffer.
    std::vector<std::uint8_t> buffer = bytesOf(covered);
    const std::size_t size = buffer.size();
    // Two EE bytes go behind the covered ones. A CRC that ran past the end of its span would take
    // them in and miss the expected pair; for the empty row they are the only bytes in the buffer.
    buffer.resize(size + 2, 0xEE);
    const std::span<const std::uint8_t> bytes = std::span(buffer).first(size);
    // The register holds the pair the other way round from the line: low 37 and high 4B make
    // 0x4B37.
    QCOMPARE(int(codec::crc16Register(bytes)), high << 8 | low);
    const codec::CrcBytes crc = codec::Crc16(bytes);
    QCOMPARE(int(crc.low), low);
    QCOMPARE(int(crc.high), high);
}

// The frame builders put the same pair into bytes 6 and 7, and the check accepts it.
void TestCodec::checksumOfFrames_data() {
    // Both tests read the same columns, so a row added to the CRC table is tried on the frame
    // functions too.
    crcOfBytes_data();
}

void TestCodec::checksumOfFrames() {
    QFETCH(QByteArray, covered);
    QFETCH(int, low);
    QFETCH(int, high);
    const QByteArray body = QByteArray::fromHex(covered);
    const QByteArray framed = codec::withChecksum(body);
    QCOMPARE(framed, body + QByteArray(1, char(low)) + QByteArray(1, char(high)));
    // The empty body becomes just FF FF, two bytes, and must be refused although that pair is the
    // right CRC of nothing. Every other row has at least one byte before its checksum and must be
    // accepted.
    QCOMPARE(codec::checksumMatches(framed), framed.size() >= 3);
    // Only a six-byte body fills a request frame, with bytes 6 and 7 left for the checksum. The
    // nine-byte, five-byte and empty rows stop at the check above.
    if (body.size() == 6) {
        codec::Frame frame{};
        std::copy(body.begin(), body.end(), frame.begin());
        codec::fillChecksum(frame);
        QCOMPARE(codec::toBytes(frame), framed);
    }
}

void TestCodec::formatHex_data() {
    QTest::addColumn<int>("byte");
    QTest::addColumn<QString>("pair");
    QTest::newRow("0") << 0 << "00";
    // Values below 16 keep their leading zero, and the letters are capitals: 10 gives "0A", not
    // "a" or "A".
    QTest::newRow("10") << 10 << "0A";
    QTest::newRow("15") << 15 << "0F";
    QTest::newRow("16") << 16 << "10";
    QTest::newRow("171") << 171 << "AB";
    QTest::newRow("255") << 255 << "FF";
}

void TestCodec::formatHex() {
    QFETCH(int, byte);
    QFETCH(QString, pair);
    QCOMPARE(codec::FormatHex(static_cast<std::uint8_t>(byte)), pair);
}

void TestCodec::echoTextOfFrame() {
    const std::vector<std::uint8_t> frame = bytesOf("010300000001840A");
    const QString echo = codec::echoText(frame);
    // The echo puts a blank after each byte, the last included, so 8 bytes take 8 * 3 = 24
    // characters. The dump in the next test puts the blank in front instead.
    QCOMPARE(echo, QStringLiteral("01 03 00 00 00 01 84 0A "));
    QCOMPARE(echo.size(), 24);
}

void TestCodec::dumpTextOfReply_data() {
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("dump");
    QTest::newRow("01 03 02 00 2A 39 9B")
        << QByteArray::fromHex("010302002A399B") << " 01 03 02 00 2A 39 9B";
    QTest::newRow("one byte 0F") << QByteArray::fromHex("0F") << " 0F";
    QTest::newRow("empty") << QByteArray() << "";
}

void TestCodec::dumpTextOfReply() {
    QFETCH(QByteArray, reply);
    QFETCH(QString, dump);
    QCOMPARE(codec::dumpText(reply), dump);
    // Two digits and one blank a byte: 7 bytes give 21 characters, and an empty reply gives an
    // empty text with no stray blank.
    QCOMPARE(codec::dumpText(reply).size(), 3 * reply.size());
}

// Frames a gateway's stream brought in one piece, each hex with "+" for its checksum, "|"
// between the frames expected.
void TestCodec::framesTakenTogether_data() {
    QTest::addColumn<QString>("bytes");
    QTest::addColumn<QString>("frames");
    QTest::newRow("one reply") << "010302002A+"
                               << "010302002A+";
    QTest::newRow("a reply, then another station's") << "010302002A+ 0703020063+"
                                                     << "010302002A+|0703020063+";
    QTest::newRow("an exception, then a reply") << "018302+ 010302002A+"
                                                << "018302+|010302002A+";
    // Both frames carry function 06 but differ in length, 8 bytes for the echo and 6 for the
    // address reply, so the function code alone does not settle where a frame ends.
    QTest::newRow("a write's echo, then the sensor's address reply") << "01060A0201F4+ 05060105+"
                                                                     << "01060A0201F4+|05060105+";
    QTest::newRow("the address read's reply, twice") << "FA250107+ FA250108+"
                                                     << "FA250107+|FA250108+";
    // The third byte, 0C, counts 12 data bytes, so the first frame is 3 + 12 + 2 = 17 bytes long
    // and the next begins right behind it.
    QTest::newRow("six registers, then one") << "01030C000100020003000400050006+ 010302002A+"
                                             << "01030C000100020003000400050006+|010302002A+";
    // From this row on the expected column has no "|": when the input does not divide into good
    // frames to its very end, all of it must come back as one entry. Here that is 7 bytes plus the
    // stray 00, 8 in all.
    QTest::newRow("a byte too many stays one") << "010302002A+ 00"
                                               << "010302002A+ 00";
    QTest::newRow("a reply, then part of one stays one") << "010302002A+ 010302"
                                                         << "010302002A+ 010302";
    QTest::newRow("a reply, then a frame that does not check") << "010302002A+ 0103020063FFFF"
                                                               << "010302002A+ 0103020063FFFF";
    // The second part would check by itself, but with no known length for the first there is no
    // place to cut.
    QTest::newRow("an unknown function stays one") << "014100+ 010302002A+"
                                                   << "014100+ 010302002A+";
}

void TestCodec::framesTakenTogether() {
    QFETCH(QString, bytes);
    QFETCH(QString, frames);
    // "+" appends the checksum of the hex before it, back to the last blank or start.
    const auto parse = [](const QString &text) {
        QByteArray out;
        // Blanks only end the reach of a "+"; they add no byte and do not separate expected
        // frames.
        for (const QString &part : text.split(u' ', Qt::SkipEmptyParts)) {
            const bool sum = part.endsWith(u'+');
            const QByteArray raw = QByteArray::fromHex((sum ? part.chopped(1) : part).toLatin1());
            out += sum ? codec::withChecksum(raw) : raw;
        }
        return out;
    };
    QList<QByteArray> expected;
    for (const QString &frame : frames.split(u'|'))
        expected.append(parse(frame));
    // Comparing whole lists checks the number of frames and their order as well as their bytes.
    QCOMPARE(codec::framesIn(parse(bytes)), expected);
}

QTEST_APPLESS_MAIN(TestCodec)
#include "tst_codec.moc"
