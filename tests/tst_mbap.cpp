// Modbus TCP framing by hex frames: requests into ADUs, replies back into the RTU frames they
// would be on the line, the stream cut into ADUs, and a reply judged against the request.
#include "codec/frame.h"
#include "codec/mbap.h"

#include <QTest>

namespace {

// Spaces are dropped first, so a row can group the digits as the fields lie: "0001 0000 0006" is
// transaction, protocol and length, two bytes each, high byte first.
QByteArray hex(const char *text) {
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// The tests compare this text rather than the raw bytes, so a failure prints readable hex. An
// empty array becomes an empty string, which is how the rows that expect no result compare.
QString hexText(const QByteArray &bytes) {
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}

// These short words are what the verdict column of replyAgainstRequest_data holds, so a changed
// word must be changed in its rows too.
QString verdictName(codec::AduVerdict verdict) {
    switch (verdict) {
    case codec::AduVerdict::Good:
        return QStringLiteral("good");
    case codec::AduVerdict::LateTransaction:
        return QStringLiteral("late");
    case codec::AduVerdict::ForeignTransaction:
        return QStringLiteral("foreign");
    case codec::AduVerdict::ProtocolNotModbus:
        return QStringLiteral("protocol");
    case codec::AduVerdict::LengthMismatch:
        return QStringLiteral("length");
    case codec::AduVerdict::OtherUnit:
        return QStringLiteral("unit");
    }
    // Reached for a value outside the cases above. No row expects "?", so such a verdict fails its
    // test instead of passing as another.
    return QStringLiteral("?");
}

// A framer's output in one line: each piece's hex, junk marked, then what it still holds.
QString framed(const std::vector<codec::AduFramer::Piece> &pieces, const QByteArray &pending) {
    QStringList parts;
    for (const codec::AduFramer::Piece &piece : pieces)
        parts << (piece.junk ? QStringLiteral("junk ") : QString()) + hexText(piece.bytes);
    // The pending part is added even when nothing is held, which is why expected strings end in
    // "pending " with its trailing space.
    parts << QStringLiteral("pending ") + hexText(pending);
    return parts.join(QStringLiteral(" | "));
}

} // namespace

// Qt Test runs each private slot as a test and takes its rows from the slot of the same name plus
// _data. The names and types in QFETCH must match the columns added there.
class TestMbap : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void requestAdu_data();
    void requestAdu();
    void requestAduOfTheToolsFrame();
    void replyAsItsLineFrame_data();
    void replyAsItsLineFrame();
    void streamFraming_data();
    void streamFraming();
    void streamFramingKeepsNoByteTwice();
    void replyAgainstRequest_data();
    void replyAgainstRequest();
    void gatewayExceptions_data();
    void gatewayExceptions();
};

// The RTU frame the tool builds, its transaction id and the unit it goes to (-1: the frame's
// own station), and the ADU that goes out.
void TestMbap::requestAdu_data() {
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<int>("transaction");
    QTest::addColumn<int>("unit");
    QTest::addColumn<QByteArray>("adu");
    // The 8-byte frame loses its 2 checksum bytes. The 6 left are the unit and a 5-byte PDU, and
    // the length field counts both: 0006.
    QTest::newRow("data query") << hex("01 03 00 00 00 01 84 0A") << 1 << -1
                                << hex("0001 0000 0006 01 03 0000 0001");
    // An id with two different bytes shows their order: 0x0102 goes out as 01 02.
    QTest::newRow("parameter write")
        << hex("01 06 0A 01 27 10 C1 EE") << 0x0102 << -1 << hex("0102 0000 0006 01 06 0A01 2710");
    QTest::newRow("address read to 0xFA, function 0x25")
        << hex("FA 25 02 00 00 01 99 FE") << 0x1234 << -1 << hex("1234 0000 0006 FA 25 0200 0001");
    QTest::newRow("address change")
        << hex("01 06 0B 00 00 02 0A 2F") << 0xFFFF << -1 << hex("FFFF 0000 0006 01 06 0B00 0002");
    // The given unit replaces the frame's station: 05 becomes FF in the ADU, and the PDU behind it
    // stays as it was.
    QTest::newRow("a unit id of its own")
        << hex("05 03 00 00 00 01 85 8E") << 7 << 0xFF << hex("0007 0000 0006 FF 03 0000 0001");
    QTest::newRow("checksum not checked, only dropped")
        << hex("01 03 00 00 00 01 00 00") << 2 << -1 << hex("0002 0000 0006 01 03 0000 0001");
    // Without its last two bytes only the station is left, with no function code, so the result is
    // empty rather than a header with nothing to ask.
    QTest::newRow("too short to hold a PDU") << hex("01 03 84") << 1 << -1 << QByteArray();
}

void TestMbap::requestAdu() {
    QFETCH(QByteArray, frame);
    QFETCH(int, transaction);
    QFETCH(int, unit);
    QFETCH(QByteArray, adu);
    // Any negative number stands for "no unit given". Unit 0 is a value of its own, so the test
    // has to be below zero, not zero or below.
    const auto to = unit < 0 ? std::nullopt : std::optional<std::uint8_t>(std::uint8_t(unit));
    QCOMPARE(hexText(codec::aduOfFrame(frame, std::uint16_t(transaction), to)), hexText(adu));
}

void TestMbap::requestAduOfTheToolsFrame() {
    codec::Frame frame{0xFA, 0x25, 0x02, 0x00, 0x00, 0x01};
    // The ADU carries no checksum, but frameOfAdu works one out, so the frame needs its own before
    // the two are compared at the end.
    codec::fillChecksum(frame);
    const QByteArray adu = codec::aduOfFrame(frame, 9);
    QCOMPARE(hexText(adu), hexText(hex("0009 0000 0006 FA 25 0200 0001")));
    // And back: the receive side shows the very frame the line would carry.
    QCOMPARE(hexText(codec::frameOfAdu(adu)), hexText(codec::toBytes(frame)));
}

// A reply ADU, the station it is shown as (-1: its unit id), and the RTU frame it would be.
void TestMbap::replyAsItsLineFrame_data() {
    QTest::addColumn<QByteArray>("adu");
    QTest::addColumn<int>("station");
    QTest::addColumn<QByteArray>("frame");
    QTest::newRow("one register") << hex("0001 0000 0005 01 03 02 002A") << -1
                                  << hex("01 03 02 00 2A 39 9B");
    QTest::newRow("exception 0B") << hex("0001 0000 0003 05 83 0B") << -1 << hex("05 83 0B 41 36");
    QTest::newRow("exception 0A") << hex("00FF 0000 0003 01 83 0A") << -1 << hex("01 83 0A C1 37");
    QTest::newRow("address read's reply")
        << hex("0002 0000 0004 FA 25 01 0C") << -1 << hex("FA 25 01 0C 20 A2");
    QTest::newRow("address change's reply")
        << hex("0003 0000 0004 01 06 01 0C") << -1 << hex("01 06 01 0C E0 4C");
    // The checksum is worked out after the station is replaced: it is the same 39 9B as in the
    // first row, where the unit id really is 1.
    QTest::newRow("unit 0xFF shown as station 1")
        << hex("0004 0000 0005 FF 03 02 002A") << 1 << hex("01 03 02 00 2A 39 9B");
    // Length 1 covers the unit id alone. Seven bytes are a whole header, yet there is no PDU to
    // make a frame of.
    QTest::newRow("header only: no frame") << hex("0004 0000 0001 01") << -1 << QByteArray();
    QTest::newRow("not even a header") << hex("0004 0000") << -1 << QByteArray();
}

void TestMbap::replyAsItsLineFrame() {
    QFETCH(QByteArray, adu);
    QFETCH(int, station);
    QFETCH(QByteArray, frame);
    const auto as = station < 0 ? std::nullopt : std::optional<std::uint8_t>(std::uint8_t(station));
    const QByteArray shown = codec::frameOfAdu(adu, as);
    QCOMPARE(hexText(shown), hexText(frame));
    // The way back is tried only where nothing was lost. A reply shown as another station no
    // longer holds its unit id, and an ADU without a frame may have no header to dereference.
    if (!frame.isEmpty() && station < 0) {
        QVERIFY(codec::checksumMatches(shown));
        QCOMPARE(hexText(codec::aduOfFrame(shown, codec::mbapHeader(adu)->transaction)),
                 hexText(adu));
    }
}

// The stream as it arrived, segment by segment, and what the framer makes of it.
void TestMbap::streamFraming_data() {
    QTest::addColumn<QList<QByteArray>>("segments");
    QTest::addColumn<QString>("expected");
    // These are 11 and 9 bytes long: 6 up to the end of the length field, then the 5 or 3 that it
    // counts. The cuts below are measured against those sizes.
    const QByteArray reply = hex("0001 0000 0005 01 03 02 002A");
    const QByteArray other = hex("0002 0000 0003 01 83 0B");
    QTest::newRow("one reply, whole")
        << QList<QByteArray>{reply} << "00 01 00 00 00 05 01 03 02 00 2A | pending ";
    // The first cut falls inside the protocol id, the second between the function code and the
    // byte count. The framer must carry its bytes over both.
    QTest::newRow("split inside the header and the PDU")
        << QList<QByteArray>{reply.first(3), reply.mid(3, 5), reply.mid(8)}
        << "00 01 00 00 00 05 01 03 02 00 2A | pending ";
    QTest::newRow("two replies in one segment")
        << QList<QByteArray>{reply + other}
        << "00 01 00 00 00 05 01 03 02 00 2A | 00 02 00 00 00 03 01 83 0B | pending ";
    QTest::newRow("one and a half, then the rest")
        << QList<QByteArray>{reply + other.first(4), other.mid(4)}
        << "00 01 00 00 00 05 01 03 02 00 2A | 00 02 00 00 00 03 01 83 0B | pending ";
    QTest::newRow("cut short: held as pending")
        << QList<QByteArray>{reply.first(9)} << "pending 00 01 00 00 00 05 01 03 02";
    QTest::newRow("empty segments change nothing")
        << QList<QByteArray>{{}, reply, {}} << "00 01 00 00 00 05 01 03 02 00 2A | pending ";
    // A length that cannot be right gives no place where a next ADU would begin, so the bytes
    // behind it go out as junk with it.
    QTest::newRow("length 0 is junk, with all that is held")
        << QList<QByteArray>{hex("0001 0000 0000 01 03 02")}
        << "junk 00 01 00 00 00 00 01 03 02 | pending ";
    QTest::newRow("length 1 holds no PDU: junk")
        << QList<QByteArray>{hex("0001 0000 0001 01")} << "junk 00 01 00 00 00 01 01 | pending ";
    // The length counts the unit id and a PDU of at most 253 bytes, so 254 is the highest
    // possible. This row and the next stand on either side of that limit.
    QTest::newRow("length 255 is more than an ADU holds: junk")
        << QList<QByteArray>{hex("0001 0000 00FF 01 03")}
        << "junk 00 01 00 00 00 FF 01 03 | pending ";
    QTest::newRow("length 254 is waited for")
        << QList<QByteArray>{hex("0001 0000 00FE 01 03")} << "pending 00 01 00 00 00 FE 01 03";
    // The fifth and sixth characters, "/" and a space, are read as the length: 0x2F20, or 12064,
    // far above 254.
    QTest::newRow("text is junk") << QList<QByteArray>{QByteArray("GET / HTTP/1.1\r\n")}
                                  << "junk 47 45 54 20 2F 20 48 54 54 50 2F 31 2E 31 0D 0A | "
                                     "pending ";
    // Seven bytes complete a header, so the bad length is seen at once and the junk is out before
    // the next segment arrives.
    QTest::newRow("after junk, the next segment afresh")
        << QList<QByteArray>{reply + hex("FFFF FFFF FFFF FF"), reply}
        << "00 01 00 00 00 05 01 03 02 00 2A | junk FF FF FF FF FF FF FF | "
           "00 01 00 00 00 05 01 03 02 00 2A | pending ";
    // Six bytes already include the length field, but the framer judges nothing until it holds all
    // seven of the header. By then the good reply is joined on, and all 17 bytes are junk.
    QTest::newRow("junk shorter than a header takes the next segment with it")
        << QList<QByteArray>{reply + hex("FFFF FFFF FFFF"), reply}
        << "00 01 00 00 00 05 01 03 02 00 2A | junk FF FF FF FF FF FF 00 01 00 00 00 05 01 03 02 "
           "00 2A | pending ";
    // The framer cuts by length alone. Refusing the protocol id is left to checkReplyAdu, as a row
    // of replyAgainstRequest_data shows.
    QTest::newRow("protocol id 1 is still framed, by its length")
        << QList<QByteArray>{hex("0001 0001 0003 01 83 0B")}
        << "00 01 00 01 00 03 01 83 0B | pending ";
}

void TestMbap::streamFraming() {
    QFETCH(QList<QByteArray>, segments);
    QFETCH(QString, expected);
    // One framer takes all the segments of a row, since the bytes it holds between calls are what
    // is tested.
    codec::AduFramer framer;
    std::vector<codec::AduFramer::Piece> pieces;
    for (const QByteArray &segment : segments) {
        for (codec::AduFramer::Piece &piece : framer.receive(segment))
            pieces.push_back(std::move(piece));
    }
    QCOMPARE(framed(pieces, framer.pending()), expected);
}

// However the stream is cut, the same ADUs come out, and every byte comes out once.
void TestMbap::streamFramingKeepsNoByteTwice() {
    // The four ADUs take 11, 9, 10 and 12 bytes, 42 in all, and begin at 0, 11, 20 and 30.
    const QByteArray stream = hex("0001 0000 0005 01 03 02 002A"
                                  "0002 0000 0003 01 83 0B"
                                  "0003 0000 0004 FA 25 01 0C"
                                  "0004 0000 0006 01 06 0A01 2710");
    codec::AduFramer whole;
    const std::vector<codec::AduFramer::Piece> expected = whole.receive(stream);
    // The uncut result is the measure for every cut below, so its count is checked first.
    // Otherwise two equally wrong results could agree.
    QCOMPARE(expected.size(), std::size_t(4));
    // Steps run from single bytes to a whole header of seven. Where 42 does not divide evenly, as
    // with 4 or 5, mid() gives a shorter last segment.
    for (qsizetype step = 1; step <= 7; ++step) {
        codec::AduFramer framer;
        std::vector<codec::AduFramer::Piece> pieces;
        for (qsizetype at = 0; at < stream.size(); at += step) {
            for (codec::AduFramer::Piece &piece : framer.receive(stream.mid(at, step)))
                pieces.push_back(std::move(piece));
        }
        QVERIFY2(pieces == expected, qPrintable(QStringLiteral("segments of %1").arg(step)));
        QVERIFY(framer.pending().isEmpty());
    }
    codec::AduFramer cut;
    // 19 bytes are the first ADU and 8 of the second one's 9, so one piece comes out and bytes 11
    // to 18 stay held. takePending must hand over those 8 and leave nothing behind.
    QCOMPARE(cut.receive(stream.first(19)).size(), std::size_t(1));
    QCOMPARE(hexText(cut.takePending()), hexText(stream.mid(11, 8)));
    QVERIFY(cut.pending().isEmpty());
}

// A reply ADU, the request in flight (transaction, unit, how many went before it), and the
// verdict.
void TestMbap::replyAgainstRequest_data() {
    QTest::addColumn<QByteArray>("adu");
    QTest::addColumn<int>("transaction");
    QTest::addColumn<int>("unit");
    QTest::addColumn<int>("sentBefore");
    QTest::addColumn<QString>("verdict");
    QTest::newRow("one register") << hex("0007 0000 0005 01 03 02 002A") << 7 << 1 << 6 << "good";
    // Length 0x0F is 15: unit, function, byte count 0x0C and twelve bytes of values.
    QTest::newRow("six registers")
        << hex("0007 0000 000F 01 03 0C 04D2 2710 01F4 02BC 0DAC FFFF") << 7 << 1 << 6 << "good";
    QTest::newRow("write echo") << hex("0007 0000 0006 01 06 0A01 2710") << 7 << 1 << 0 << "good";
    // Function 06 has two good reply sizes here: the 5-byte echo of the row above and this 3-byte
    // PDU. A 4-byte one is refused further down.
    QTest::newRow("address change's 3-byte reply")
        << hex("0007 0000 0004 01 06 01 0C") << 7 << 1 << 0 << "good";
    QTest::newRow("address read's reply")
        << hex("0007 0000 0004 FA 25 01 0C") << 7 << 0xFA << 0 << "good";
    QTest::newRow("exception 0B") << hex("0007 0000 0003 05 83 0B") << 7 << 5 << 0 << "good";
    // No size is known for function 2B, so only the length field is held against the bytes that
    // came.
    QTest::newRow("a function it cannot judge, any length")
        << hex("0007 0000 0004 01 2B 0E 01") << 7 << 1 << 0 << "good";
    QTest::newRow("the request before's id: late")
        << hex("0006 0000 0005 01 03 02 002A") << 7 << 1 << 6 << "late";
    // The ids are 16 bits wide and wrap. The three before 1 are 0, FFFF and FFFE, so FFFE is 3
    // back and just within the 3 sent.
    QTest::newRow("late across the wrap of the ids")
        << hex("FFFE 0000 0005 01 03 02 002A") << 1 << 1 << 3 << "late";
    // The same reply is late in an earlier row. With nothing sent before the request, an id one
    // back cannot belong to this connection's requests.
    QTest::newRow("an id never sent: foreign")
        << hex("0006 0000 0005 01 03 02 002A") << 7 << 1 << 0 << "foreign";
    // Counted backwards from 7, id 8 is 65535 steps away in 16 bits, far more than the 6 sent
    // before.
    QTest::newRow("an id ahead: foreign")
        << hex("0008 0000 0005 01 03 02 002A") << 7 << 1 << 6 << "foreign";
    // Protocol id, length and unit are all wrong too, but the transaction id is judged first.
    QTest::newRow("a late id wins over its other faults")
        << hex("0006 0001 0009 09 03 02 002A") << 7 << 1 << 6 << "late";
    QTest::newRow("protocol id 1")
        << hex("0007 0001 0005 01 03 02 002A") << 7 << 1 << 0 << "protocol";
    // The length field agrees with the bytes here. It is the byte count that does not: 2 bytes of
    // values need a PDU of 4.
    QTest::newRow("byte count 2, PDU of 3")
        << hex("0007 0000 0004 01 03 02 00") << 7 << 1 << 0 << "length";
    QTest::newRow("byte count 2, PDU of 5")
        << hex("0007 0000 0006 01 03 02 002A 00") << 7 << 1 << 0 << "length";
    QTest::newRow("length field 5, 6 bytes behind it")
        << hex("0007 0000 0005 01 03 02 002A 00") << 7 << 1 << 0 << "length";
    // From a stream, the framer would hold this as pending. Given directly, it must still be
    // refused.
    QTest::newRow("length field 6, 5 bytes behind it: cut short")
        << hex("0007 0000 0006 01 06 0A01 27") << 7 << 1 << 0 << "length";
    QTest::newRow("exception of 3 bytes")
        << hex("0007 0000 0004 01 83 0B 00") << 7 << 1 << 0 << "length";
    QTest::newRow("write echo of 4 bytes")
        << hex("0007 0000 0005 01 06 0A01 27") << 7 << 1 << 0 << "length";
    QTest::newRow("no PDU") << hex("0007 0000 0001 01") << 7 << 1 << 0 << "length";
    QTest::newRow("not even a header") << hex("0007 0000 00") << 7 << 1 << 0 << "length";
    // All else fits the request, so the unit id alone decides.
    QTest::newRow("another unit id")
        << hex("0007 0000 0005 02 03 02 002A") << 7 << 1 << 0 << "unit";
}

void TestMbap::replyAgainstRequest() {
    QFETCH(QByteArray, adu);
    QFETCH(int, transaction);
    QFETCH(int, unit);
    QFETCH(int, sentBefore);
    QFETCH(QString, verdict);
    // The values are in the order transaction, unit, sent before. The casts are needed because
    // braces do not allow narrowing from the int columns.
    const codec::InFlight request{std::uint16_t(transaction), std::uint8_t(unit),
                                  std::uint16_t(sentBefore)};
    QCOMPARE(verdictName(codec::checkReplyAdu(adu, request)), verdict);
}

void TestMbap::gatewayExceptions_data() {
    QTest::addColumn<QByteArray>("adu");
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("gateways");
    QTest::newRow("0A path unavailable") << hex("0001 0000 0003 05 83 0A") << 0x0A << true;
    QTest::newRow("0B target failed to respond") << hex("0001 0000 0003 05 86 0B") << 0x0B << true;
    QTest::newRow("02 the sensor's own") << hex("0001 0000 0003 05 83 02") << 0x02 << false;
    // The values are 0B 0B, but function 03 lacks the high bit that marks an exception, so they
    // must not be taken for a code.
    QTest::newRow("no exception") << hex("0001 0000 0005 01 03 02 0B0B") << -1 << false;
    // Function 83 has that bit, but the PDU ends there, so there is no code to return.
    QTest::newRow("exception bit without a code") << hex("0001 0000 0002 01 83") << -1 << false;
}

void TestMbap::gatewayExceptions() {
    QFETCH(QByteArray, adu);
    QFETCH(int, code);
    QFETCH(bool, gateways);
    const std::optional<std::uint8_t> found = codec::exceptionOf(adu);
    // No byte can be -1, so it stands for "no exception" without hiding a real code.
    QCOMPARE(found ? int(*found) : -1, code);
    // The check of found comes first, as an empty optional must not be dereferenced. No exception
    // therefore counts as none from a gateway.
    QCOMPARE(found && codec::isGatewayException(*found), gateways);
}

// This main creates no application object, which suits tests that only call functions on bytes. A
// test needing an event loop would need another macro.
QTEST_APPLESS_MAIN(TestMbap)
#include "tst_mbap.moc"
