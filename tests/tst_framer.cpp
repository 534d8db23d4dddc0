#include "codec/frame.h"
#include "codec/line_timing.h"
#include "codec/rtu_framer.h"

#include <QTest>

namespace {

// Hex with blanks between frames; a trailing "+" appends the checksum of the hex before it,
// back to the last blank or the start.
QByteArray parse(const QString &text) {
    QByteArray out;
    for (const QString &part : text.split(u' ', Qt::SkipEmptyParts)) {
        const bool sum = part.endsWith(u'+');
        const QByteArray raw = QByteArray::fromHex((sum ? part.chopped(1) : part).toLatin1());
        out += sum ? codec::withChecksum(raw) : raw;
    }
    return out;
}

QString hex(const QByteArray &bytes) {
    return QString::fromLatin1(bytes.toHex().toUpper());
}

QString joined(const std::vector<QByteArray> &frames) {
    QStringList texts;
    for (const QByteArray &frame : frames)
        texts << hex(frame);
    return texts.isEmpty() ? QStringLiteral("-") : texts.join(u'|');
}

// What the master takes after a piece, as the engine asks: an exception reply at once, a reply
// that has begun an address change's echo not before its end, else the whole reply once its
// length is in, split into the frames it holds.
QString takenAfter(codec::RtuFramer &framer, const QByteArray &piece) {
    framer.append(piece);
    if (framer.exceptionWhole())
        return QStringLiteral("E:") + hex(framer.takeAll());
    if (!framer.replyWhole() || framer.holdForLongerEcho())
        return QStringLiteral("-");
    std::vector<QByteArray> frames;
    for (const QByteArray &frame : codec::framesIn(framer.takeAll()))
        frames.push_back(frame);
    return joined(frames);
}

// What a slave on a pseudo-terminal takes after a piece, the pieces 1 ms apart at 9600 baud
// (well inside the 4 ms silence); "@silence:" marks what only the silence ended.
QString requestsAfter(codec::RtuFramer &framer, const QByteArray &piece, int index) {
    const auto now = codec::LineClock::time_point{} + std::chrono::milliseconds(index);
    return joined(framer.receive(piece, now));
}

} // namespace

// One framer for either side of the line, fed hex pieces as they arrive.
class TestFramer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void frames_data();
    void frames();
    void lineJustOpenedShowsEveryByte();
    void lineTimes_data();
    void lineTimes();
};

// awaited: "requests" for the slave's side; else the request in flight and the length of its
// whole reply ("request/length"). taken: after each piece, the frames taken ("|" between them,
// "-" for none, "E:" for an exception reply taken at once); a last entry "@silence:..." is what
// the silence ended on the slave's side.
void TestFramer::frames_data() {
    QTest::addColumn<QString>("awaited");
    QTest::addColumn<QStringList>("pieces");
    QTest::addColumn<QStringList>("taken");
    using L = QStringList;
    const QString query = QStringLiteral("010300000001840A/7");
    const QString twoRegisters = QStringLiteral("010300000002C40B/9");
    // Address change of station 1 to 2, and a write of 500 to parameter row 1.
    const QString addressChange = hex(parse("01060B000002+")) + QStringLiteral("/6");
    const QString write = hex(parse("01060A0201F4+")) + QStringLiteral("/8");
    const QString reply42 = hex(parse("010302002A+"));

    QTest::newRow("request: whole at its 8th byte")
        << "requests" << L{"010300000001840A"} << L{"010300000001840A"};
    QTest::newRow("request: split arrival joined")
        << "requests" << L{"0103", "00000001840A"} << L{"-", "010300000001840A"};
    QTest::newRow("request: a byte too many waits for the silence, one frame")
        << "requests" << L{"010300000001840AFF"} << L{"-", "@silence:010300000001840AFF"};
    QTest::newRow("request: function 16 by its byte count")
        << "requests" << L{"0110000100020400", "01000A1234"}
        << L{"-", "011000010002040001000A1234"};
    QTest::newRow("request: junk of an unknown function ends at the silence")
        << "requests" << L{"0141C0"} << L{"-", "@silence:0141C0"};

    QTest::newRow("reply: whole") << query << L{reply42} << L{reply42};
    QTest::newRow("reply: split arrival") << query << L{"010302", "002A399B"} << L{"-", reply42};
    QTest::newRow("reply: a byte too many stays one bad frame")
        << query << L{reply42 + "00"} << L{reply42 + "00"};
    QTest::newRow("reply: two frames in one arrival, judged one by one")
        << query << L{reply42 + hex(parse("0703020063+"))}
        << L{reply42 + u'|' + hex(parse("0703020063+"))};
    QTest::newRow("reply: length by the count asked, not by its own byte count")
        << twoRegisters << L{hex(parse("010302002A+"))} << L{"-"};
    QTest::newRow("reply: byte count 2 in a reply of the asked length stays one")
        << twoRegisters << L{hex(parse("01030201F40BB8+"))} << L{hex(parse("01030201F40BB8+"))};
    QTest::newRow("reply: exception at its 5 bytes")
        << query << L{hex(parse("018302+"))} << L{QStringLiteral("E:") + hex(parse("018302+"))};
    QTest::newRow("reply: exception split waits for its checksum")
        << twoRegisters << L{"0183", hex(parse("018302+")).mid(4)}
        << L{"-", QStringLiteral("E:") + hex(parse("018302+"))};
    QTest::newRow("reply: another station's exception waits for the whole length")
        << query << L{hex(parse("028302+"))} << L{"-"};
    QTest::newRow("reply: junk is taken at the length asked")
        << query << L{"FFFFFF", "FFFFFFFF"} << L{"-", "FFFFFFFFFFFFFF"};
    QTest::newRow("function 6: the address change's own 6-byte reply")
        << addressChange << L{hex(parse("02060102+"))} << L{hex(parse("02060102+"))};
    QTest::newRow("function 6: the address change's 8-byte echo waits for its end")
        << addressChange
        << L{hex(parse("01060B000002+")).left(12), hex(parse("01060B000002+")).mid(12)}
        << L{"-", hex(parse("01060B000002+"))};
    QTest::newRow("function 6: the echo from the new address")
        << addressChange << L{hex(parse("02060B000002+"))} << L{hex(parse("02060B000002+"))};
    QTest::newRow("function 6: a write's echo is 8 bytes")
        << write << L{hex(parse("01060A0201F4+")).left(12), hex(parse("01060A0201F4+")).mid(12)}
        << L{"-", hex(parse("01060A0201F4+"))};
    QTest::newRow("function 6: a write does not end at 6 bytes")
        << write << L{hex(parse("01060102+"))} << L{"-"};
}

void TestFramer::frames() {
    QFETCH(QString, awaited);
    QFETCH(QStringList, pieces);
    QFETCH(QStringList, taken);
    const bool requests = awaited == u"requests";
    codec::RtuFramer framer = requests ? codec::RtuFramer(9600, false) : codec::RtuFramer();
    if (!requests)
        framer.awaitReplyTo(QByteArray::fromHex(awaited.section(u'/', 0, 0).toLatin1()),
                            awaited.section(u'/', 1).toInt());
    QStringList seen;
    for (int i = 0; i < pieces.size(); ++i) {
        const QByteArray piece = QByteArray::fromHex(pieces[i].toLatin1());
        seen << (requests ? requestsAfter(framer, piece, i) : takenAfter(framer, piece));
    }
    if (requests && framer.silenceDue())
        seen << QStringLiteral("@silence:") + hex(*framer.endAtSilence());
    QCOMPARE(seen, taken);
}

// Before any request, and again after an open, nothing is awaited: every byte is shown as it
// comes, one piece at a time, whatever the request before asked.
void TestFramer::lineJustOpenedShowsEveryByte() {
    codec::RtuFramer framer;
    QCOMPARE(takenAfter(framer, QByteArray::fromHex("01")), QStringLiteral("01"));
    framer.awaitReplyTo(QByteArray::fromHex("010300000001840A"), 7);
    QCOMPARE(takenAfter(framer, QByteArray::fromHex("0103")), QStringLiteral("-"));
    framer.reset();
    framer.awaitAnyBytes();
    QCOMPARE(takenAfter(framer, QByteArray::fromHex("0203")), QStringLiteral("0203"));
}

// A frame's own time on the wire counts the line's real bits; the silences and the gap rule
// count 11 bits a character whatever the format, with fixed times above 19200 baud.
void TestFramer::lineTimes_data() {
    QTest::addColumn<int>("baud");
    QTest::addColumn<bool>("parity");
    QTest::addColumn<int>("stopHalfBits");
    QTest::addColumn<long long>("wireNs");
    QTest::addColumn<int>("silenceCharacterUs");
    QTest::addColumn<int>("frameSilenceUs");
    QTest::addColumn<int>("gapLimitUs");
    QTest::newRow("9600 8N1") << 9600 << false << 2 << 1041666LL << 1145 << 4010 << 1718;
    QTest::newRow("9600 8E1") << 9600 << true << 2 << 1145833LL << 1145 << 4010 << 1718;
    QTest::newRow("9600 8N2") << 9600 << false << 4 << 1145833LL << 1145 << 4010 << 1718;
    QTest::newRow("4800 8N1.5") << 4800 << false << 3 << 2187500LL << 2291 << 8020 << 3437;
    QTest::newRow("19200 8N1") << 19200 << false << 2 << 520833LL << 572 << 2005 << 859;
    QTest::newRow("38400 8N1: fixed silences")
        << 38400 << false << 2 << 260416LL << 286 << 1750 << 750;
    QTest::newRow("no rate") << 0 << false << 2 << 0LL << 0 << 0 << 0;
}

void TestFramer::lineTimes() {
    QFETCH(int, baud);
    QFETCH(bool, parity);
    QFETCH(int, stopHalfBits);
    QFETCH(long long, wireNs);
    QFETCH(int, silenceCharacterUs);
    QFETCH(int, frameSilenceUs);
    QFETCH(int, gapLimitUs);
    using namespace std::chrono;
    QCOMPARE(codec::wireCharacterTime({baud, 8, parity, stopHalfBits}), nanoseconds(wireNs));
    QCOMPARE(codec::silenceCharacterTime(baud), microseconds(silenceCharacterUs));
    QCOMPARE(codec::frameSilence(baud), microseconds(frameSilenceUs));
    QCOMPARE(codec::interCharacterLimit(baud), microseconds(gapLimitUs));
}

QTEST_APPLESS_MAIN(TestFramer)
#include "tst_framer.moc"
