/*
 * Checks how typed field texts turn into requests, and how the engine's results reach its
 * listeners. The table-driven part flattens each outcome, a request or a refusal, into one line of
 * text, so a row needs only a form name, its fields and the expected line. The other tests call
 * the poll reading directly, or send a register read through a rig or a whole tool, deliver a
 * reply by hand and look at what the listeners or a window box hold. Those replies are delivered
 * only after the read has been started.
 */
#include "codec/frame.h"
#include "engine_rig.h"
#include "forms/messages.h"
#include "forms/readings.h"
#include "harness.h"

#include <QSignalSpy>
#include <QTest>

namespace msg = forms::messages;
using transactions::Requester;

namespace {

// A reading in a line of text: the request's numbers, or "refused: " and the words.
template <class Request, class Describe>
QString described(const forms::Reading<Request> &reading, Describe describe) {
    // The refusal is tested first because std::get on the next return throws if the reading holds
    // the other alternative.
    if (const auto *refusal = std::get_if<forms::Refusal>(&reading))
        return QStringLiteral("refused: ") + refusal->message;
    return describe(std::get<Request>(reading));
}

// The start is printed twice: the number for the line, then after "@" the number kept as given. A
// start of 300 therefore gives "read 1 3 0 1 @300".
QString queryText(const transactions::RegisterRead &q) {
    return QStringLiteral("read %1 %2 %3 %4 @%5")
        .arg(q.station)
        .arg(q.function)
        .arg(q.start)
        .arg(q.count)
        .arg(q.startAsGiven);
}

// The order and number of fields depend on the form: four for a query, five for a parameter read,
// three for a parameter write, two for an address change, one for a period. The indexes are not
// checked, so a row must bring them all. A form name that matches no branch is read as a period.
QString readingOf(const QString &form, const QStringList &f) {
    if (form == u"query")
        return described(forms::dataQuery({f[0], f[1], f[2], f[3]}), queryText);
    // This form yields a plain request and not a Reading, so it bypasses described() and its rows
    // can't expect a refusal. The row number comes from toInt(), which gives 0 for text that is no
    // integer.
    if (form == u"parameter read") {
        const transactions::ParameterRead r =
            forms::parameterRead(f[4].toInt(), {f[0], f[1], f[2], f[3]});
        return QStringLiteral("get %1 %2 reg %3 row %4")
            .arg(r.station)
            .arg(r.function)
            .arg(r.reg)
            .arg(r.row);
    }
    // The rows list the station first, but the form takes the value first, hence f[1] before f[0].
    if (form == u"parameter write")
        return described(
            forms::parameterWrite(f[2].toInt(), {f[1], f[0]}),
            [](const transactions::ParameterWrite &w) {
                return QStringLiteral("set %1 row %2 = %3").arg(w.station).arg(w.row).arg(w.value);
            });
    if (form == u"address change")
        return described(forms::addressChange({f[0], f[1]}),
                         [](const transactions::AddressChange &c) {
                             return QStringLiteral("change %1 to %2").arg(c.present).arg(c.target);
                         });
    return described(forms::pollingPeriod(f[0]), [](std::chrono::milliseconds period) {
        return QStringLiteral("every %1 ms").arg(period.count());
    });
}

// described() prints a refusal's message as it stands, so a row matches only if the reading
// already holds the text in the form msg::shown() gives.
QString refusal(const QString &message) {
    return QStringLiteral("refused: ") + msg::shown(message);
}

} // namespace

// The window's forms: the operator's field texts read as the engine's requests or refused with
// the operator's words; and the engine's results, heard by every listener, each of which can
// tell whose request it was.
class TestForms : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fieldsBecomeRequests_data();
    void fieldsBecomeRequests();
    void pollRewritesTheLengthAndCarriesItsRefusal();
    void everyListenerHearsOneResult();
    void theWindowPaintsOnlyItsOwnRequests();
};

namespace {
// The data query's rows: station, function, start, length.
void addQueryRows() {
    using L = QStringList;
    QTest::newRow("query: the window's defaults")
        << "query" << L{"1", "3", "0", "1"} << "read 1 3 0 1 @0";
    QTest::newRow("query: a station beyond a byte goes out as 0")
        << "query" << L{"300", "3", "0", "1"} << "read 0 3 0 1 @0";
    QTest::newRow("query: a negative function goes out as 0")
        << "query" << L{"1", "-3", "0", "1"} << "read 1 0 0 1 @0";
    QTest::newRow("query: function rounded half to even")
        << "query" << L{"1", "2.5", "0", "1"} << "read 1 2 0 1 @0";
    // Station and start lose their fraction (1.9 to 1, 2.9 to 2), unlike the function, which is
    // rounded. The length of 7 is accepted here, and 8 is refused further down.
    QTest::newRow("query: station and start cut down")
        << "query" << L{"1.9", "3", "2.9", "7"} << "read 1 3 2 7 @2";
    QTest::newRow("query: a start beyond a byte is 0 on the line, kept for the boxes")
        << "query" << L{"1", "3", "300", "1"} << "read 1 3 0 1 @300";
    QTest::newRow("query: station not a number")
        << "query" << L{"abc", "3", "0", "1"} << refusal(msg::kStationFormat);
    QTest::newRow("query: function not a number")
        << "query" << L{"1", "", "0", "1"} << refusal(msg::kFunctionFormat);
    // Start and length are both unreadable, so the message expected here pins which of the two is
    // reported.
    QTest::newRow("query: length before start")
        << "query" << L{"1", "3", "x", "y"} << refusal(msg::kLengthFormat);
    QTest::newRow("query: start not a number")
        << "query" << L{"1", "3", "1,5", "1"} << refusal(msg::kStartFormat);
    QTest::newRow("query: length 8")
        << "query" << L{"1", "3", "0", "8"} << refusal(msg::kLengthRange);
    QTest::newRow("query: length 0.5 cuts to 0")
        << "query" << L{"1", "3", "0", "0.5"} << refusal(msg::kLengthRange);
}
} // namespace

void TestForms::fieldsBecomeRequests_data() {
    QTest::addColumn<QString>("form");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QString>("expected");
    using L = QStringList;
    addQueryRows();
    // parameter read: station, function, start, length, row
    QTest::newRow("parameter read: start + row + 1")
        << "parameter read" << L{"1", "3", "0", "1", "2"} << "get 1 3 reg 3 row 2";
    // An unreadable start gives register 0, not the 0 + 0 + 1 = 1 that reading it as zero would
    // give.
    QTest::newRow("parameter read: tests nothing")
        << "parameter read" << L{"x", "y", "z", "w", "0"} << "get 0 0 reg 0 row 0";
    // -1 + 1 + 1 = 1. Had the start been cut to 0 before adding, the register would be 2.
    QTest::newRow("parameter read: the sum cut down, not the start alone")
        << "parameter read" << L{"1", "4", "-1", "1", "1"} << "get 1 4 reg 1 row 1";
    // 255 + 0 + 1 = 256, one more than a byte holds.
    QTest::newRow("parameter read: a register beyond a byte is 0")
        << "parameter read" << L{"1", "3", "255", "1", "0"} << "get 1 3 reg 0 row 0";
    // parameter write: station, value, row
    QTest::newRow("parameter write: the scale factor x 10000")
        << "parameter write" << L{"1", "1.5", "0"} << "set 1 row 0 = 15000";
    // -1 goes out as 65536 - 1 = 65535.
    QTest::newRow("parameter write: a negative value shifted")
        << "parameter write" << L{"2", "-1", "1"} << "set 2 row 1 = 65535";
    QTest::newRow("parameter write: value first")
        << "parameter write" << L{"x", "abc", "1"} << refusal(msg::kValueWrong);
    // Station 300 is refused here, while the data query lets the same text through as station 0.
    QTest::newRow("parameter write: then the station")
        << "parameter write" << L{"300", "700", "2"} << refusal(msg::kStationFormat);
    // address change: present, target
    QTest::newRow("address change") << "address change" << L{"1", "35"} << "change 1 to 35";
    QTest::newRow("address change: present not a number")
        << "address change" << L{"x", "y"} << refusal(msg::kOldAddressFormat);
    QTest::newRow("address change: target not a number")
        << "address change" << L{"1", "y"} << refusal(msg::kNewAddressFormat);
    QTest::newRow("address change: to 0")
        << "address change" << L{"1", "0"} << refusal(msg::kAddressZero);
    QTest::newRow("address change: to 36")
        << "address change" << L{"1", "36"} << refusal(msg::kAddressAbove35);
    // 300 becomes 0 as the present address, so the zero message appears although the target 2 is
    // within range.
    QTest::newRow("address change: from beyond a byte")
        << "address change" << L{"300", "2"} << refusal(msg::kAddressZero);
    QTest::newRow("address change: to a negative one")
        << "address change" << L{"1", "-2"} << refusal(msg::kAddressZero);
    // polling period
    QTest::newRow("period") << "period" << L{"1000"} << "every 1000 ms";
    QTest::newRow("period: rounded half to even") << "period" << L{"100.5"} << "every 100 ms";
    QTest::newRow("period: 50.5 rounds up") << "period" << L{"50.5"} << "every 50 ms";
    // Rounding 49.9 would give 50, so this row shows that the lower limit is not applied to the
    // rounded number.
    QTest::newRow("period: 49.9 cuts below 50")
        << "period" << L{"49.9"} << refusal(msg::kPeriodRange);
    QTest::newRow("period: not a number") << "period" << L{"1 s"} << refusal(msg::kPeriodFormat);
}

void TestForms::fieldsBecomeRequests() {
    // The fetched names and types must match the columns added in fieldsBecomeRequests_data(), or
    // the fetch fails at run time.
    QFETCH(QString, form);
    QFETCH(QStringList, fields);
    QFETCH(QString, expected);
    QCOMPARE(readingOf(form, fields), expected);
}

// A tick's query: a data length that is not a number becomes "1" before it is read; a refused
// field still gives the query as the fields stand, for a poll that finds the port lost.
void TestForms::pollRewritesTheLengthAndCarriesItsRefusal() {
    // pollOf() changes the fields it is given and writes the refusal's words to its second
    // argument. That local variable hides the helper refusal() within this test.
    forms::QueryFields fields{"7", "3", "2", "abc"};
    QString refusal;
    transactions::Poll poll = forms::pollOf(fields, refusal);
    QCOMPARE(fields.length, QStringLiteral("1"));
    QVERIFY(!poll.refused);
    QVERIFY(refusal.isEmpty());
    QCOMPARE(queryText(poll.query), QStringLiteral("read 7 3 2 1 @2"));

    // A length of 9 is a number, so it stays as typed despite being out of range, and the
    // station's message is the one reported. The unreadable station stands as 0 in the query.
    fields = {"x", "3", "0", "9"};
    poll = forms::pollOf(fields, refusal);
    QCOMPARE(fields.length, QStringLiteral("9"));
    QVERIFY(poll.refused);
    QCOMPARE(refusal, msg::shown(msg::kStationFormat));
    QCOMPARE(queryText(poll.query), QStringLiteral("read 0 3 0 9 @0"));
}

// The window, the records and anything else listen to the same signal: each hears the one
// result, with the request and its values.
void TestForms::everyListenerHearsOneResult() {
    testsupport::EngineRig rig;
    rig.openAsAfterStartUp();
    // The spies are attached after the port is opened, so they count only what this test's own
    // read causes.
    QSignalSpy first(&rig.engine, &transactions::Transactions::exchangeEnded);
    QSignalSpy second(&rig.engine, &transactions::Transactions::exchangeEnded);
    transactions::RegisterRead query;
    query.station = 1;
    query.function = 3;
    query.count = 1;
    rig.engine.readRegisters(query, Requester::LineView);
    // Station 1, function 3, two data bytes, then 0x002A, which is 42. One register was asked for,
    // so two data bytes make the reply complete.
    rig.comm.deliver(codec::withChecksum(QByteArray::fromHex("010302002A")));
    QCOMPARE(first.size(), 1);
    QCOMPARE(second.size(), 1);
    QCOMPARE(rig.results.size(), std::size_t(1));
    // at(0).at(0) is the first argument of the first emission; the size checks above must pass
    // before it is read.
    for (QSignalSpy *spy : {&first, &second}) {
        const auto result = spy->at(0).at(0).value<transactions::Result>();
        QVERIFY(result.good());
        QCOMPARE(result.registers, std::vector<std::uint16_t>{42});
        QVERIFY(result.request.requester == Requester::LineView);
        QCOMPARE(result.request.station, std::uint8_t(1));
    }
}

// A request of another requester goes through the same engine, and the main window's boxes
// stay as they are; the operator's own is painted.
void TestForms::theWindowPaintsOnlyItsOwnRequests() {
    testsupport::FakeTool tool;
    tool.openAsAfterStartUp();
    transactions::Transactions &engine = tool.h.session.transactions();
    const QString before = tool.h.text(QStringLiteral("txtValue(0)"));
    // If the box already showed 42, the later check that it is unchanged would prove nothing.
    QVERIFY(before != u"42");
    transactions::RegisterRead query;
    query.station = 1;
    query.function = 3;
    query.count = 1;
    engine.readRegisters(query, Requester::LineView);
    tool.comm.deliver(codec::withChecksum(QByteArray::fromHex("010302002A")));
    QVERIFY(engine.exchange()->request().requester == Requester::LineView);
    QCOMPARE(tool.h.text(QStringLiteral("txtValue(0)")), before);
    // The query and the reply bytes are the same as before and only the requester differs, so the
    // new text in the box can come only from that. The comparison doesn't wait, so the box must be
    // painted by the time deliver() returns.
    engine.readRegisters(query, Requester::Operator);
    tool.comm.deliver(codec::withChecksum(QByteArray::fromHex("010302002A")));
    QCOMPARE(tool.h.text(QStringLiteral("txtValue(0)")), QStringLiteral("42"));
}

// The test class carries Q_OBJECT inside a .cpp, so the generated moc code has to be included
// after it.
QTEST_MAIN(TestForms)
#include "tst_forms.moc"
