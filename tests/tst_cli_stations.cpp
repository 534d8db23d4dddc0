#include "cli/influx.h"
#include "cli/iso_time.h"
#include "cli/rotating_csv.h"
#include "cli/stations.h"
#include "influx_server.h"
#include "program_run.h"
#include "records/csv.h"
#include "scoped_env.h"
#include "sim_process.h"
#include "survey/station_list.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>
#include <chrono>
#include <csignal>
#include <unistd.h>

using testsupport::SimProcess;

namespace {

// first to last, in order.
QList<int> range(int first, int last) {
    QList<int> stations;
    for (int station = first; station <= last; ++station)
        stations << station;
    return stations;
}

// One line of InfluxDB line protocol read back by the protocol's rules: the measurement and
// tags up to the first unescaped space, the fields up to the next one (outside quotes), then
// the timestamp. Escapes are undone; an integer field keeps its `i` so the test sees it.
struct InfluxPoint {
    QString measurement;
    QMap<QString, QString> tags;
    QMap<QString, QString> fields; // strings without their quotes, integers as "1234i"
    QString timestamp;
    bool valid = false;
};

// Splits at the separator where it is neither escaped nor inside a quoted string. As InfluxDB
// 1.x reads them: outside strings a separator right after a backslash is escaped, whatever
// stands before that backslash; inside a string a backslash escapes the character after it.
QStringList splitUnescaped(const QString &text, QChar separator, bool quotes) {
    QStringList parts{QString()};
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted && c == u'\\' && i + 1 < text.size()) {
            parts.last() += c;
            parts.last() += text[++i];
        } else if (quotes && c == u'"') {
            quoted = !quoted;
            parts.last() += c;
        } else if (c == separator && !quoted && (i == 0 || text[i - 1] != u'\\')) {
            parts << QString();
        } else {
            parts.last() += c;
        }
    }
    return parts;
}

// A measurement, tag key, tag value or field key: only an escaped comma, equals sign or space
// loses its backslash; every other backslash stays.
QString unescapeName(QString text) {
    for (const QChar c : {u',', u'=', u' '})
        text.replace(QString(u'\\') + c, QString(c));
    return text;
}

// A string field's value within its quotes: a backslash escapes the character after it.
QString unescape(const QString &text) {
    QString plain;
    for (qsizetype i = 0; i < text.size(); ++i)
        plain += text[i] == u'\\' && i + 1 < text.size() ? text[++i] : text[i];
    return plain;
}

InfluxPoint parseInflux(const QString &line) {
    InfluxPoint point;
    // Quotes mean nothing before the fields: a tag value may hold one as it is.
    QStringList sections = splitUnescaped(line, u' ', false);
    if (sections.size() < 3)
        return point;
    const QString series = sections.takeFirst();
    sections = QStringList{series} + splitUnescaped(sections.join(u' '), u' ', true);
    if (sections.size() != 3)
        return point;
    const QStringList tags = splitUnescaped(sections[0], u',', false);
    point.measurement = unescapeName(tags[0]);
    for (qsizetype i = 1; i < tags.size(); ++i) {
        const QStringList pair = splitUnescaped(tags[i], u'=', false);
        if (pair.size() != 2)
            return point;
        point.tags.insert(unescapeName(pair[0]), unescapeName(pair[1]));
    }
    for (const QString &field : splitUnescaped(sections[1], u',', true)) {
        const QStringList pair = splitUnescaped(field, u'=', true);
        if (pair.size() != 2)
            return point;
        QString value = pair[1];
        if (value.startsWith(u'"') && value.endsWith(u'"') && value.size() >= 2)
            value = unescape(value.mid(1, value.size() - 2));
        point.fields.insert(unescapeName(pair[0]), value);
    }
    point.timestamp = sections[2];
    point.valid = true;
    return point;
}

// The sensor's own count of one station: "station 7: heard 40, answered 9, … dropped 3".
long long simCount(const QString &summary, int station, const QString &what) {
    const QRegularExpression line(
        QStringLiteral(R"(summary: station %1: .*\b%2 (\d+))").arg(station).arg(what));
    const auto match = line.match(summary);
    return match.hasMatch() ? match.captured(1).toLongLong() : -1;
}

QJsonObject stationOf(const QJsonObject &summary, int station) {
    for (const QJsonValue &value : summary.value(QStringLiteral("stations")).toArray())
        if (value.toObject().value(QStringLiteral("station")).toInt() == station)
            return value.toObject();
    return {};
}

} // namespace

// Several sensors on one timed line: watch and read poll them in turn; the line protocol and
// the rotated CSV files.
class TestCliStations : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everyStationHasItsRowsAndTheSummaryAgreesWithTheSensors();
    void aSilentStationHoldsTheOthersOnlyForItsReplyTime();
    void aWholeReplyInOneReadHasItsResponseTime();
    void readAsksEachStationOnce();
    void addressReadOnABusIsACollision();
    void stationLists_data();
    void stationLists();
    void eachFailureIsTalliedUnderItsKind_data();
    void eachFailureIsTalliedUnderItsKind();
    void influxLinesParseBack();
    void influxEscaping_data();
    void influxEscaping();
    void influxDbStoresThePortAsItIs_data();
    void influxDbStoresThePortAsItIs();
    void influxRefusesAPortNoTagCanCarry_data();
    void influxRefusesAPortNoTagCanCarry();
    void aSignalCountsTheRequestInFlight_data();
    void aSignalCountsTheRequestInFlight();
    void cleanupTestCase();
    void csvStartsANewFileEachHourOrDay();
    void readingsTakeTheOffsetOfTheirOwnTime();
    void timesAreWrittenAsQtWritesThem_data();
    void timesAreWrittenAsQtWritesThem();

private:
    using Run = testsupport::ProgramRun;
    Run run(const QStringList &arguments, int timeoutMs = 30000);
    std::unique_ptr<testsupport::InfluxServer> m_influx; // started by the first case that needs it
    int m_influxDatabases = 0;
};

TestCliStations::Run TestCliStations::run(const QStringList &arguments, int timeoutMs) {
    return testsupport::runProgram(QStringLiteral(RX4418K_CLI_PATH), arguments, timeoutMs);
}

// Every sensor answers the address read: stations 1 and 7 at once are a CRC error, and station
// 8's answer 60 ms later is not taken for the line's address.
void TestCliStations::addressReadOnABusIsACollision() {
    SimProcess bus({"--line", "--baud", "9600", "--sensor", "1", "--sensor", "7", "--sensor",
                    "8:turnaround=60"});
    QVERIFY(bus.path().startsWith(u"/dev/"));
    const Run result = run({"--port", bus.path(), "--baud", "9600", "address"});
    QCOMPARE(result.status, 1);
    QCOMPARE(result.out, QString());
    QVERIFY2(result.err.contains(QStringLiteral("checksum error")), qPrintable(result.err));
}

// Three sensors, one slow and one that drops a third of its answers: a row for every station in
// every period, in order, and the summary's counts are the sensors' own.
void TestCliStations::everyStationHasItsRowsAndTheSummaryAgreesWithTheSensors() {
    SimProcess bus({"--line", "--baud", "9600", "--seed", "11", "--sensor", "1:lux=100", "--sensor",
                    "5:turnaround=40,lux=500", "--sensor", "7:drop=35,lux=700"});
    QVERIFY(bus.path().startsWith(u"/dev/"));
    constexpr int kRounds = 15;
    const Run result =
        run({"--port", bus.path(), "--baud", "9600", "--timeout", "300", "--json", "watch",
             "--stations", "1,5,7", "--period", "50", "--count", QString::number(kRounds)});
    QCOMPARE(result.status, 1); // station 7 failed some polls
    QStringList lines = result.out.split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 3 * kRounds + 1);
    const QJsonObject summary =
        QJsonDocument::fromJson(lines.takeLast().toUtf8()).object().value(u"summary").toObject();
    const QMap<int, int> lux{{1, 100}, {5, 500}, {7, 700}};
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QJsonObject row = QJsonDocument::fromJson(lines[i].toUtf8()).object();
        const int station = QList<int>{1, 5, 7}[i % 3];
        QCOMPARE(row.value(u"station").toInt(), station);
        const QString outcome = row.value(u"outcome").toString();
        if (station != 7)
            QCOMPARE(outcome, QStringLiteral("ok"));
        if (outcome == u"ok")
            QCOMPARE(row.value(u"lux").toInt(), lux[station]);
        else
            QCOMPARE(outcome, QStringLiteral("no reply"));
    }
    const QString sensors = bus.summary();
    for (int station : {1, 5, 7}) {
        const QJsonObject tally = stationOf(summary, station);
        QCOMPARE(tally.value(u"polls").toInt(), kRounds);
        QCOMPARE(tally.value(u"good").toInt(), simCount(sensors, station, "answered"));
        QCOMPARE(tally.value(u"no_reply").toInt(), simCount(sensors, station, "dropped"));
        QCOMPARE(tally.value(u"checksum_errors").toInt() + tally.value(u"exceptions").toInt() +
                     tally.value(u"other_failures").toInt(),
                 0);
    }
    QVERIFY2(stationOf(summary, 7).value(u"no_reply").toInt() > 0, qPrintable(sensors));
    QVERIFY2(simCount(sensors, 7, "dropped") >=
                 stationOf(summary, 7).value(u"longest_failure_run").toInt(),
             qPrintable(sensors));
    // The slow sensor's answer begins 40 ms after the request's silence, the others' at once.
    const double slow = stationOf(summary, 5).value(u"response_median_ms").toDouble();
    const double fast = stationOf(summary, 1).value(u"response_median_ms").toDouble();
    QVERIFY2(slow >= 40 && slow < fast + 60 && fast < slow, qPrintable(QString::number(slow)));
    // Three stations, one slow, do not fit into 50 ms at 9600 baud: every round, the last too,
    // ran over its period.
    QCOMPARE(summary.value(u"periods_stretched").toInt(), kRounds);
    QVERIFY2(
        result.err.contains(QRegularExpression(
            QStringLiteral(
                R"(^station 7: polls 15, good \d+, no reply \d+, checksum errors 0, exceptions 0, )"
                R"(other failures 0, response median [\d.]+ ms p99 [\d.]+ ms, longest failure run \d+$)"),
            QRegularExpression::MultilineOption)),
        qPrintable(result.err));
    QVERIFY2(result.err.contains(QStringLiteral("period 50 ms stretched")), qPrintable(result.err));
}

// A station with no sensor costs its reply time and no more: the next station's request
// follows soon after.
void TestCliStations::aSilentStationHoldsTheOthersOnlyForItsReplyTime() {
    SimProcess bus({"--line", "--baud", "19200", "--sensor", "1:lux=100", "--sensor", "2:lux=200"});
    const Run result = run({"--port", bus.path(), "--baud", "19200", "--timeout", "200", "watch",
                            "--stations", "1,9,2", "--period", "1000", "--count", "2"});
    QCOMPARE(result.status, 1);
    const QStringList lines = result.out.split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 6);
    const auto timeOf = [&](int i) {
        return QDateTime::fromString(lines[i].section(u' ', 0, 0), Qt::ISODateWithMs);
    };
    QVERIFY2(lines[1].endsWith(QStringLiteral(" 9 - no reply")), qPrintable(lines[1]));
    QVERIFY2(lines[2].endsWith(QStringLiteral(" 2 200 ok")), qPrintable(lines[2]));
    const qint64 held = timeOf(1).msecsTo(timeOf(2));
    QVERIFY2(held >= 200 && held < 700, qPrintable(QString::number(held)));
    // The next period starts on the period, not behind the silent station.
    const qint64 period = timeOf(0).msecsTo(timeOf(3));
    QVERIFY2(period > 900 && period < 1300, qPrintable(QString::number(period)));
}

// A reply that comes whole in one read (a pseudo-terminal with no wire, a gateway's segment)
// has its response time too: it is framed and judged before anyone else hears its bytes.
void TestCliStations::aWholeReplyInOneReadHasItsResponseTime() {
    SimProcess sensor({"--sensor", "1:lux=100"});
    const Run result = run({"--port", sensor.path(), "--json", "watch", "--stations", "1",
                            "--period", "50", "--count", "3"});
    QCOMPARE(result.status, 0);
    const QJsonObject summary =
        QJsonDocument::fromJson(result.out.split(u'\n', Qt::SkipEmptyParts).last().toUtf8())
            .object()
            .value(u"summary")
            .toObject();
    const QJsonValue median = stationOf(summary, 1).value(u"response_median_ms");
    QVERIFY2(median.isDouble() && median.toDouble() > 0, qPrintable(result.out));
}

void TestCliStations::readAsksEachStationOnce() {
    SimProcess bus({"--line", "--baud", "9600", "--sensor", "1:lux=100", "--sensor", "5:lux=500"});
    const Run good = run({"--port", bus.path(), "--baud", "9600", "read", "--stations", "5,1"});
    QCOMPARE(good.status, 0);
    static const QRegularExpression row(QStringLiteral(R"(^\S+ (\d+) (\d+|-) (.+)$)"));
    const QStringList lines = good.out.split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2);
    QCOMPARE(row.match(lines[0]).captured(1) + u' ' + row.match(lines[0]).captured(2), u"5 500");
    QCOMPARE(row.match(lines[1]).captured(1) + u' ' + row.match(lines[1]).captured(2), u"1 100");
    const Run missing = run(
        {"--port", bus.path(), "--baud", "9600", "--timeout", "100", "read", "--stations", "1,3"});
    QCOMPARE(missing.status, 1);
    QVERIFY2(missing.out.contains(QRegularExpression(QStringLiteral(R"( 3 - no reply\n$)"))),
             qPrintable(missing.out));
    QVERIFY2(missing.err.startsWith(QStringLiteral("rx4418k: station 3: ")),
             qPrintable(missing.err));
}

// What each reader of a station list takes: watch, read, check and commission take a list,
// scan a range FIRST-LAST or one station; what is refused is a usage error (status 2).
void TestCliStations::stationLists_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("stations"); // empty: refused as a list
    QTest::addColumn<QList<int>>("range");    // first and last; empty: refused by scan
    const QList<int> none;
    QTest::newRow("one") << "5" << QList<int>{5} << QList<int>{5, 5};
    QTest::newRow("range") << "2-21" << range(2, 21) << QList<int>{2, 21};
    QTest::newRow("list and range") << "1,5,7-9" << QList<int>{1, 5, 7, 8, 9} << none;
    QTest::newRow("given order, each once") << "9,1-3,2" << QList<int>{9, 1, 2, 3} << none;
    QTest::newRow("repeats") << "2,2-3,3" << QList<int>{2, 3} << none;
    QTest::newRow("a range of one") << "3-3" << QList<int>{3} << QList<int>{3, 3};
    QTest::newRow("whole range") << "247" << QList<int>{247} << QList<int>{247, 247};
    QTest::newRow("all") << "1-247" << range(1, 247) << QList<int>{1, 247};
    QTest::newRow("a plus sign") << "+5" << QList<int>{5} << QList<int>{5, 5};
    QTest::newRow("a leading zero") << "07" << QList<int>{7} << QList<int>{7, 7};
    QTest::newRow("a leading space") << " 5" << QList<int>{5} << QList<int>{5, 5};
    QTest::newRow("spaces around the dash") << "5 - 7" << QList<int>{5, 6, 7} << QList<int>{5, 7};
    QTest::newRow("spaces after commas") << "1, 5, 7" << QList<int>{1, 5, 7} << none;
    QTest::newRow("backwards") << "9-7" << none << none;
    QTest::newRow("no last") << "5-" << none << none;
    QTest::newRow("no first") << "-5" << none << none;
    QTest::newRow("a dash alone") << "-" << none << none;
    QTest::newRow("two dashes") << "1-3-5" << none << none;
    QTest::newRow("0") << "0" << none << none;
    QTest::newRow("0 in a list") << "0,1" << none << none;
    QTest::newRow("248") << "248" << none << none;
    QTest::newRow("248 as a range's end") << "1-248" << none << none;
    QTest::newRow("empty item") << "1,,2" << none << none;
    QTest::newRow("a comma at the end") << "1," << none << none;
    QTest::newRow("not a number") << "1,a" << none << none;
    QTest::newRow("hexadecimal") << "0x10" << none << none;
    QTest::newRow("a fraction") << "5.0" << none << none;
    // Given and empty is no list, for scan as well: not the whole range.
    QTest::newRow("empty") << "" << none << none;
}

void TestCliStations::stationLists() {
    QFETCH(QString, text);
    QFETCH(QList<int>, stations);
    QFETCH(QList<int>, range);
    QCOMPARE(survey::readStationList(text, 1, 247).value_or(QList<int>{}), stations);
    const auto read = survey::readStationRange(text, 1, 247);
    const QList<int> ends = read ? QList<int>{read->first, read->last} : QList<int>{};
    QCOMPARE(ends, range);
    // And the command line says so with a usage error; a list it takes goes on to the port,
    // which /dev/null is not.
    const Run watch = run({"--port", "/dev/null", "watch", "--count", "1", "--stations", text});
    QVERIFY2((watch.status == 2) == stations.isEmpty(), qPrintable(watch.err));
    const Run scan = run({"--port", "/dev/null", "scan", "--stations", text});
    QVERIFY2((scan.status == 2) == range.isEmpty(), qPrintable(scan.err));
}

// A failed poll counts once, under the kind the summary names: silence (a gateway's word for
// it too), a checksum, the sensor's exception, or anything else.
void TestCliStations::eachFailureIsTalliedUnderItsKind_data() {
    QTest::addColumn<transactions::Outcome>("outcome");
    QTest::addColumn<QString>("counted"); // the JSON name of the count it goes to
    using transactions::Outcome;
    QTest::newRow("no reply") << Outcome::NoReply << "no_reply";
    QTest::newRow("unanswered") << Outcome::Unanswered << "no_reply";
    QTest::newRow("the gateway's 0B") << Outcome::GatewayNoAnswer << "no_reply";
    QTest::newRow("the gateway's 0A") << Outcome::GatewayNoPath << "other_failures";
    QTest::newRow("checksum") << Outcome::BadChecksum << "checksum_errors";
    QTest::newRow("the sensor's exception") << Outcome::Exception << "exceptions";
    QTest::newRow("another unit") << Outcome::OtherUnit << "other_failures";
}

void TestCliStations::eachFailureIsTalliedUnderItsKind() {
    QFETCH(transactions::Outcome, outcome);
    QFETCH(QString, counted);
    cli::StationTally tally;
    tally.station = 5;
    cli::Reading reading;
    reading.station = 5;
    reading.kind = outcome;
    tally.add(reading);
    const QJsonObject json = tally.json();
    for (const char *count : {"no_reply", "checksum_errors", "exceptions", "other_failures"})
        QCOMPARE(json.value(QLatin1String(count)).toInt(), counted == QLatin1String(count) ? 1 : 0);
    QCOMPARE(json.value(u"polls").toInt(), 1);
    QCOMPARE(json.value(u"good").toInt(), 0);
}

// Telegraf's view: every line parses by the protocol's rules, integers carry their `i`, the
// timestamp is nanoseconds of now, a failed poll has ok=false and no lux, and the port's tag is
// escaped. The port is reached by a name with a space, a comma and an equals sign in it.
void TestCliStations::influxLinesParseBack() {
    SimProcess bus({"--line", "--baud", "9600", "--sensor", "1:lux=100", "--sensor", "5:lux=500"});
    QTemporaryDir dir;
    const QString port = dir.filePath(QStringLiteral("line 1,a=b"));
    QVERIFY(QFile::link(bus.path(), port));
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    const Run result =
        run({"--port", port, "--baud", "9600", "--timeout", "100", "--format", "influx", "watch",
             "--stations", "1,5,6", "--period", "500", "--count", "2"});
    const qint64 after = QDateTime::currentMSecsSinceEpoch();
    QCOMPARE(result.status, 1);
    const QStringList lines = result.out.split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 6);
    QVERIFY2(lines[0].startsWith(QStringLiteral(R"(rx4418k,station=1,port=)") +
                                 QString(port)
                                     .replace(u' ', QStringLiteral("\\ "))
                                     .replace(u',', QStringLiteral("\\,"))
                                     .replace(u'=', QStringLiteral("\\=")) +
                                 QStringLiteral(" lux=100i,ok=true ")),
             qPrintable(lines[0]));
    qint64 last = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const InfluxPoint point = parseInflux(lines[i]);
        QVERIFY2(point.valid, qPrintable(lines[i]));
        QCOMPARE(point.measurement, QStringLiteral("rx4418k"));
        QCOMPARE(point.tags.value(QStringLiteral("port")), port);
        const int station = QList<int>{1, 5, 6}[i % 3];
        QCOMPARE(point.tags.value(QStringLiteral("station")), QString::number(station));
        if (station == 6) {
            QCOMPARE(point.fields.value(QStringLiteral("ok")), QStringLiteral("false"));
            QCOMPARE(point.fields.value(QStringLiteral("outcome")), QStringLiteral("no reply"));
            QVERIFY(!point.fields.contains(QStringLiteral("lux")));
        } else {
            QCOMPARE(point.fields.value(QStringLiteral("ok")), QStringLiteral("true"));
            QCOMPARE(point.fields.value(QStringLiteral("lux")),
                     QString::number(station * 100) + u'i');
        }
        QCOMPARE(point.timestamp.size(), 19);
        bool ok = false;
        const qint64 ns = point.timestamp.toLongLong(&ok);
        QVERIFY(ok && ns > last);
        QVERIFY(ns / 1000000 >= before && ns / 1000000 <= after);
        last = ns;
    }
}

void TestCliStations::influxEscaping_data() {
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("outcome");
    QTest::newRow("plain") << "COM1"
                           << "no reply";
    QTest::newRow("space, comma, equals") << "/dev/serial/by-id/usb-A B,C=D"
                                          << "exception 2";
    QTest::newRow("backslash and quote") << R"(C:\ports\"one")"
                                         << R"(a "quoted" \ word)";
    QTest::newRow("backslash before comma, equals, space") << R"(a\,b\=c\ d)"
                                                           << "no reply";
    QTest::newRow("two backslashes, a tab, non-ASCII")
        << QStringLiteral("a\\\\b\t\u5149") << "no reply";
}

// What the protocol reads back is what was written, whatever the tag or string holds.
void TestCliStations::influxEscaping() {
    QFETCH(QString, port);
    QFETCH(QString, outcome);
    cli::Reading reading;
    reading.at =
        std::chrono::system_clock::time_point(std::chrono::nanoseconds(1767189600123000000));
    reading.station = 5;
    reading.outcome = outcome;
    const QString line = cli::influxLine(reading, port);
    QVERIFY(line.endsWith(QStringLiteral(" 1767189600123000000\n")));
    const InfluxPoint point = parseInflux(line.chopped(1));
    QVERIFY2(point.valid, qPrintable(line));
    QCOMPARE(point.tags.value(QStringLiteral("port")), port);
    QCOMPARE(point.fields.value(QStringLiteral("outcome")), outcome);
    reading.lux = 1234;
    QCOMPARE(cli::influxLine(reading, QStringLiteral("COM1")),
             QStringLiteral("rx4418k,station=5,port=COM1 lux=1234i,ok=true 1767189600123000000\n"));
}

void TestCliStations::influxDbStoresThePortAsItIs_data() {
    QTest::addColumn<QString>("name"); // of the port, in a folder of its own
    QTest::newRow("plain") << "ttyUSB0";
    QTest::newRow("space, comma, equals") << "usb-A B,C=D";
    QTest::newRow("a backslash") << R"(a\b)";
    QTest::newRow("two backslashes") << R"(a\\b)";
    QTest::newRow("a backslash before a comma, an equals sign, a space") << R"(a\,b\=c\ d)";
    QTest::newRow("a backslash at the start") << R"(\a)";
    QTest::newRow("a quote and a space at the end") << R"(a"b )";
    QTest::newRow("a tab and non-ASCII") << QStringLiteral("a\tb\u5149");
}

// Each line watch prints is taken by a real InfluxDB 1.x, which stores the port's tag exactly
// as the port is named.
void TestCliStations::influxDbStoresThePortAsItIs() {
    QFETCH(QString, name);
    if (testsupport::InfluxServer::program().isEmpty())
        QSKIP("influxd is not installed (apt-get install influxdb; scripts/test installs it)");
    if (!m_influx) {
        m_influx = std::make_unique<testsupport::InfluxServer>();
        QVERIFY2(m_influx->start(), qPrintable(m_influx->log()));
    }
    SimProcess bus({"--line", "--baud", "9600", "--sensor", "1:lux=100"});
    QTemporaryDir dir;
    const QString port = dir.filePath(name);
    QVERIFY(QFile::link(bus.path(), port));
    const Run result = run({"--port", port, "--baud", "9600", "--format", "influx", "watch",
                            "--stations", "1,2", "--timeout", "100", "--count", "1"});
    QCOMPARE(result.out.count(u'\n'), 2);
    const QString database = QStringLiteral("case%1").arg(++m_influxDatabases);
    QUrlQuery create;
    create.addQueryItem(QStringLiteral("q"), QStringLiteral("CREATE DATABASE ") + database);
    const QByteArray none;
    QCOMPARE(m_influx->request(QStringLiteral("/query"), create, &none).first, 200);
    QUrlQuery write;
    write.addQueryItem(QStringLiteral("db"), database);
    const QByteArray lines = result.out.toUtf8();
    const auto written = m_influx->request(QStringLiteral("/write"), write, &lines);
    QVERIFY2(written.first == 204, written.second.constData());
    QUrlQuery select;
    select.addQueryItem(QStringLiteral("db"), database);
    select.addQueryItem(QStringLiteral("q"),
                        QStringLiteral("SELECT port, station, lux, ok, outcome FROM rx4418k"));
    const auto answer = m_influx->request(QStringLiteral("/query"), select);
    QCOMPARE(answer.first, 200);
    const QJsonArray rows = QJsonDocument::fromJson(answer.second)
                                .object()[u"results"][0][u"series"][0][u"values"]
                                .toArray();
    QCOMPARE(rows.size(), 2);
    for (const QJsonValue &row : rows)
        QCOMPARE(row[1].toString(), port);
    QCOMPARE(rows[0][2].toString(), QStringLiteral("1"));
    QCOMPARE(rows[0][3].toInt(), 100);
    QCOMPARE(rows[1][4].toBool(), false);
    QCOMPARE(rows[1][5].toString(), QStringLiteral("no reply"));
}

void TestCliStations::influxRefusesAPortNoTagCanCarry_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("reason");
    QTest::newRow("a newline") << "a\nb"
                               << "it holds a line break";
    QTest::newRow("a carriage return") << "a\rb"
                                       << "it holds a line break";
    QTest::newRow("a backslash at the end") << R"(a\)"
                                            << "it ends in a backslash";
}

// A port name InfluxDB cannot store as it is is a usage error with the reason, before the
// port opens (it leads nowhere here), instead of lines InfluxDB refuses or alters.
void TestCliStations::influxRefusesAPortNoTagCanCarry() {
    QFETCH(QString, name);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString port = dir.filePath(name);
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("nowhere")), port));
    for (const QString &command : {QStringLiteral("watch"), QStringLiteral("read")}) {
        const Run result = run({"--port", port, "--format", "influx", command, "--stations", "1"});
        QCOMPARE(result.status, 2);
        QCOMPARE(result.out, QString());
        QVERIFY2(result.err.contains(
                     QStringLiteral("--format influx cannot carry this port's name: ") + reason),
                 qPrintable(result.err));
    }
}

void TestCliStations::cleanupTestCase() {
    m_influx.reset();
}

void TestCliStations::aSignalCountsTheRequestInFlight_data() {
    QTest::addColumn<QString>("sensor");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("heard");    // requests the sensor has heard when the signal comes
    QTest::addColumn<QString>("last"); // the last row's outcome
    QTest::addColumn<int>("status");
    QTest::newRow("answered within the bound")
        << "1:turnaround=400,lux=100" << QStringList{} << 2 << "ok" << 0;
    QTest::newRow("no reply within the bound")
        << "1:drop=100" << QStringList{"--timeout", "10000"} << 1 << "cut off" << 1;
}

// SIGTERM while a request waits for its reply: a reply that comes within the end's 3 s is
// counted as any other, one that does not is a row "cut off"; either way watch has as many
// polls as the sensor heard requests.
void TestCliStations::aSignalCountsTheRequestInFlight() {
    QFETCH(QString, sensor);
    QFETCH(QStringList, options);
    QFETCH(int, heard);
    QFETCH(QString, last);
    QFETCH(int, status);
    SimProcess bus({"--line", "--log", "--baud", "19200", "--sensor", sensor});
    QProcess cli;
    cli.start(QStringLiteral(RX4418K_CLI_PATH),
              QStringList{"--port", bus.path(), "--baud", "19200"} + options +
                  QStringList{"watch", "--period", "50", "--json"});
    QVERIFY(
        QTest::qWaitFor([&] { return bus.log().count(QStringLiteral(" in ")) == heard; }, 10000));
    QElapsedTimer ending;
    ending.start();
    ::kill(pid_t(cli.processId()), SIGTERM);
    QVERIFY(QTest::qWaitFor([&] { return cli.state() == QProcess::NotRunning; }, 10000));
    QVERIFY2(ending.elapsed() < 4000, qPrintable(QString::number(ending.elapsed())));
    QCOMPARE(cli.exitCode(), status);
    const QStringList lines =
        QString::fromUtf8(cli.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), heard + 1); // and the summary
    QCOMPARE(QJsonDocument::fromJson(lines[heard - 1].toUtf8())[u"outcome"].toString(), last);
    const QJsonObject summary =
        QJsonDocument::fromJson(lines.last().toUtf8())[u"summary"].toObject();
    QCOMPARE(summary.value(u"polls").toInt(), heard);
    QCOMPARE(simCount(bus.summary(), 1, QStringLiteral("heard")), heard);
    QCOMPARE(stationOf(summary, 1).value(u"polls").toInt(), heard);
}

// The time of each row decides its file, so the hour can turn here without waiting for it.
void TestCliStations::csvStartsANewFileEachHourOrDay() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lux.csv"));
    const auto at = [](const char *text) {
        return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODateWithMs);
    };
    const auto record = [&](const char *time, int lux) {
        records::ExchangeRecord r;
        r.time = at(time);
        r.station = 5;
        r.lux = lux;
        r.good = true;
        r.outcome = QStringLiteral("ok");
        return r;
    };
    const auto rows = [](const QString &file) {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            return QStringList{QStringLiteral("missing: ") + file};
        return QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
    };
    const QString header = records::logHeader().chopped(1);
    {
        cli::RotatingCsv hourly(path, cli::Rotation::Hourly);
        QVERIFY(hourly.open(at("2026-12-31T13:59:59.000")));
        QVERIFY(hourly.write(record("2026-12-31T13:59:59.900", 1)));
        QVERIFY(hourly.write(record("2026-12-31T14:00:00.100", 2)));
        QCOMPARE(hourly.currentPath(), dir.filePath(QStringLiteral("lux-2026-12-31T14.csv")));
        QVERIFY(hourly.write(record("2026-12-31T14:59:00.000", 3)));
    }
    QCOMPARE(rows(dir.filePath(QStringLiteral("lux-2026-12-31T13.csv"))).size(), 2);
    const QStringList fourteen = rows(dir.filePath(QStringLiteral("lux-2026-12-31T14.csv")));
    QCOMPARE(fourteen.size(), 3);
    QCOMPARE(fourteen[0], header);
    QVERIFY(fourteen[1].contains(QStringLiteral(",2,ok,5,")));
    {
        // A restart within the hour adds to its file, without a second header.
        cli::RotatingCsv again(path, cli::Rotation::Hourly);
        QVERIFY(again.write(record("2026-12-31T14:59:30.000", 4)));
    }
    QCOMPARE(rows(dir.filePath(QStringLiteral("lux-2026-12-31T14.csv"))).size(), 4);
    {
        cli::RotatingCsv daily(dir.filePath(QStringLiteral("day")), cli::Rotation::Daily);
        QVERIFY(daily.write(record("2026-12-31T23:59:59.999", 5)));
        QVERIFY(daily.write(record("2027-01-01T00:00:00.000", 6)));
    }
    QCOMPARE(
        rows(dir.filePath(QStringLiteral("day-2026-12-31"))),
        QStringList({header, records::logRow(record("2026-12-31T23:59:59.999", 5)).chopped(1)}));
    QCOMPARE(rows(dir.filePath(QStringLiteral("day-2027-01-01"))).size(), 2);
    // The command line takes it with a file only.
    QCOMPARE(run({"--port", "/dev/null", "watch", "--csv", "-", "--rotate", "hourly"}).status, 2);
    QCOMPARE(run({"--port", "/dev/null", "watch", "--csv", path, "--rotate", "weekly"}).status, 2);
}

// Summer time begins between two readings a millisecond apart: each has its own offset.
void TestCliStations::readingsTakeTheOffsetOfTheirOwnTime() {
    const testsupport::ScopedEnv zone("TZ", "Europe/Berlin");
    const qint64 change = QDateTime(QDate(2026, 3, 29), QTime(1, 0), Qt::UTC).toMSecsSinceEpoch();
    const auto readingAt = [](qint64 ms) {
        return cli::readingOf(std::chrono::system_clock::time_point(std::chrono::milliseconds(ms)),
                              1, cli::ClientResult{});
    };
    QCOMPARE(readingAt(change - 1).timeText(), QStringLiteral("2026-03-29T01:59:59.999+01:00"));
    QCOMPARE(readingAt(change).timeText(), QStringLiteral("2026-03-29T03:00:00.000+02:00"));
    QCOMPARE(readingAt(change - 1).timeText(), QStringLiteral("2026-03-29T01:59:59.999+01:00"));
}

// The rows' own ISO 8601 writer against Qt's: the digits, the day a negative or large offset
// moves the time into, times before 1970, the sign of the offset, "Z" for UTC only, and no
// offset for local time.
void TestCliStations::timesAreWrittenAsQtWritesThem_data() {
    QTest::addColumn<QString>("utc");  // the instant, in UTC
    QTest::addColumn<QString>("spec"); // "utc", "offset" or a time zone for local time
    QTest::addColumn<int>("offset");   // seconds east of UTC, for "offset"
    const auto row = [](const char *name, const char *utc, const char *spec, int offset = 0) {
        QTest::newRow(name) << QString::fromLatin1(utc) << QString::fromLatin1(spec) << offset;
    };
    row("utc", "2026-12-31T21:50:31.474", "utc");
    row("utc, zero offset", "2026-12-31T21:50:31.474", "offset");
    row("east", "2026-12-31T21:50:31.004", "offset", 3600);
    row("east, into the next year", "2026-12-31T23:59:59.999", "offset", 5 * 3600 + 45 * 60);
    row("west, into the day before", "2026-03-01T00:00:00.000", "offset", -(3 * 3600 + 30 * 60));
    row("furthest east", "2026-06-30T10:00:00.010", "offset", 14 * 3600);
    row("furthest west", "2026-06-30T10:00:00.100", "offset", -12 * 3600);
    row("leap day", "2024-02-29T23:30:00.500", "offset", 3600);
    row("the epoch", "1970-01-01T00:00:00.000", "utc");
    row("before the epoch", "1969-12-31T23:59:59.999", "utc");
    row("before the epoch, east", "1969-12-31T23:59:59.999", "offset", 7200);
    row("last four-digit year", "9999-12-31T23:59:59.999", "utc");
    row("early year", "0999-05-06T07:08:09.010", "utc");
    row("local time, no offset written", "2026-07-15T12:00:00.250", "Europe/Berlin");
}

void TestCliStations::timesAreWrittenAsQtWritesThem() {
    QFETCH(QString, utc);
    QFETCH(QString, spec);
    QFETCH(int, offset);
    const bool local = spec != u"utc" && spec != u"offset";
    const testsupport::ScopedEnv zone("TZ", local ? spec.toLatin1() : QByteArray("UTC"));
    const qint64 ms = QDateTime::fromString(utc + u'Z', Qt::ISODateWithMs).toMSecsSinceEpoch();
    const QDateTime time = spec == u"utc" ? QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC)
                           : spec == u"offset"
                               ? QDateTime::fromMSecsSinceEpoch(ms, Qt::OffsetFromUTC, offset)
                               : QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime);
    QVERIFY(time.isValid());
    QCOMPARE(cli::isoTimeWithMs(time), time.toString(Qt::ISODateWithMs));
}

QTEST_GUILESS_MAIN(TestCliStations)
#include "tst_cli_stations.moc"
