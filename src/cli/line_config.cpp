/*
 * Parses a line's INI file into the options a watch command would have, plus station names and
 * output settings. Each text line is cut into section, key and value, and a table of setters
 * checks the value and stores it. Setters return an empty string for success or the reason for
 * refusal, and the first reason ends the parse, so a half-filled configuration is never returned.
 * Keys may come in any order, which is why settings that depend on each other are merged as they
 * arrive and checked together only after the last line.
 */
#include "cli/line_config.h"

#include "cli/metrics_server.h"
#include "cli/mqtt_publisher.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QUrl>
#include <QUrlQuery>
#include <algorithm>
#include <functional>
#include <limits>

namespace cli {

namespace {

constexpr int kShortestPeriodMs = 50;
constexpr int kLongestPeriodMs = 60000;
constexpr int kLongestName = 64;
constexpr qint64 kLargestFile = 1 << 20; // a hand-written file; anything bigger is not one

// One line of the file being read, for the error that names it.
struct Place {
    // A reference, so a Place must not outlive the path it was made with.
    const QString &path;
    int line = 0;
    QString key;
    QString error(const QString &why) const {
        return key.isEmpty() ? QStringLiteral("%1:%2: %3").arg(path).arg(line).arg(why)
                             : QStringLiteral("%1:%2: %3: %4").arg(path).arg(line).arg(key, why);
    }
    // Passes success through: an empty reason stays empty and does not become an error with a
    // place and no text.
    QString errorIf(const QString &why) const { return why.isEmpty() ? why : error(why); }
};

// A value checked and stored, or why it is not acceptable.
using Setter = std::function<QString(LineConfig &, const QString &)>;

// Stores the number only when it is in range; on failure `into` keeps what it held, and the
// returned text gives the value and both bounds.
QString wholeInto(int &into, const QString &value, int first, int last) {
    const auto number = wholeNumberIn(value, first, last);
    if (!number)
        return QCoreApplication::translate("cli", "%1 is not a whole number from %2 to %3")
            .arg(value)
            .arg(first)
            .arg(last);
    into = *number;
    return {};
}

QString metricsAddress(LineConfig &config, const QString &value) {
    // Port 0 is refused although it can be parsed, as it would let the system pick a port that no
    // scraper could know beforehand.
    const auto at = listenAddress(value);
    if (!at || at->second == 0)
        return QCoreApplication::translate(
                   "cli", "%1 is not HOST:PORT with a numeric address (127.0.0.1:9464, [::1]:9464)")
            .arg(value);
    config.metricsAddress = value;
    return {};
}

// InfluxDB 1.x's /write?db=NAME or 2.x's /api/v2/write?org=ORG&bucket=BUCKET.
QString influxUrl(LineConfig &config, const QString &value) {
    const QUrl url(value, QUrl::StrictMode);
    const QUrlQuery query(url);
    // The path must match exactly and the query items need only be present: /write?db=lux passes
    // as 1.x, while /write/?db=lux matches neither form.
    const bool v1 = url.path() == u"/write" && query.hasQueryItem(QStringLiteral("db"));
    const bool v2 = url.path() == u"/api/v2/write" && query.hasQueryItem(QStringLiteral("org")) &&
                    query.hasQueryItem(QStringLiteral("bucket"));
    if (!url.isValid() || (url.scheme() != u"http" && url.scheme() != u"https") ||
        url.host().isEmpty() || !(v1 || v2) || !url.fragment().isEmpty())
        return QCoreApplication::translate(
                   "cli", "%1 is not an InfluxDB write URL (http://HOST:8086/write?db=NAME, or "
                          "http://HOST:8086/api/v2/write?org=ORG&bucket=BUCKET)")
            .arg(value);
    // The token file may have been named on an earlier line, so it is carried over into the new
    // target.
    config.influx = InfluxTarget{value, config.influx ? config.influx->tokenFile : QString()};
    return {};
}

QString mqttUrl(LineConfig &config, const QString &value) {
    QString why;
    const auto target = mqttTarget(value, &why);
    if (!target)
        return why;
    // The mqtt-user and mqtt-queue lines may precede the URL. Their values are saved before the
    // target is replaced and put back afterwards; without such lines the defaults of MqttTarget
    // are put back.
    const MqttTarget old = config.options.watch.mqtt.value_or(MqttTarget{});
    config.options.watch.mqtt = *target;
    config.options.watch.mqtt->user = old.user;
    config.options.watch.mqtt->queueLimit = old.queueLimit;
    return {};
}

QString rotation(LineConfig &config, const QString &value) {
    // Compared exactly, so Daily with a capital is refused.
    if (value != u"hourly" && value != u"daily")
        return QCoreApplication::translate("cli", "%1 is neither hourly nor daily").arg(value);
    config.options.watch.rotate = value == u"hourly" ? Rotation::Hourly : Rotation::Daily;
    return {};
}

QString notEmpty(QString &into, const QString &value) {
    if (value.isEmpty())
        return QCoreApplication::translate("cli", "no value");
    into = value;
    return {};
}

// The setters of [line]. Those that go through a local number store it even when the check failed;
// that does no harm, because parseLineConfig() gives up the whole configuration at the first
// reason returned.
QMap<QString, Setter> lineKeys() {
    return {{QStringLiteral("port"),
             [](LineConfig &c, const QString &v) { return notEmpty(c.options.port, v); }},
            {QStringLiteral("baud"),
             [](LineConfig &c, const QString &v) {
                 int baud = 0;
                 const QString why = wholeInto(baud, v, kLowestRate, kHighestRate);
                 // The option holds text, as on the command line, so the checked number is turned
                 // back into a string.
                 c.options.baud = QString::number(baud);
                 return why;
             }},
            {QStringLiteral("period"),
             [](LineConfig &c, const QString &v) {
                 return wholeInto(c.options.watch.periodMs, v, kShortestPeriodMs, kLongestPeriodMs);
             }},
            {QStringLiteral("timeout"),
             [](LineConfig &c, const QString &v) {
                 int ms = 0;
                 const QString why = wholeInto(ms, v, kShortestTimeoutMs, kLongestTimeoutMs);
                 c.options.timeoutMs = ms;
                 return why;
             }},
            {QStringLiteral("count"), [](LineConfig &c, const QString &v) {
                 int count = 0;
                 const QString why = wholeInto(count, v, 0, std::numeric_limits<int>::max());
                 c.options.watch.count = count;
                 return why;
             }}};
}

// An MQTT setting of the broker the URL names, or names later in the file.
QString mqttSetting(LineConfig &config, const std::function<QString(MqttTarget &)> &set) {
    // Without an mqtt line so far this starts a target with an empty host. A later URL fills it
    // in; if none comes, checkWhole() knows by the empty host that a setting stands alone.
    MqttTarget target = config.options.watch.mqtt.value_or(MqttTarget{});
    const QString why = set(target);
    config.options.watch.mqtt = target;
    return why;
}

QMap<QString, Setter> outputKeys() {
    return {{QStringLiteral("metrics"), metricsAddress},
            {QStringLiteral("influx"), influxUrl},
            {QStringLiteral("influx-token-file"),
             [](LineConfig &c, const QString &v) {
                 // Works like mqttSetting(): a token file named first makes a target with an empty
                 // url, which influxUrl() completes or checkWhole() rejects.
                 InfluxTarget target = c.influx.value_or(InfluxTarget{});
                 const QString why = notEmpty(target.tokenFile, v);
                 c.influx = target;
                 return why;
             }},
            {QStringLiteral("mqtt"), mqttUrl},
            {QStringLiteral("mqtt-user"),
             [](LineConfig &c, const QString &v) {
                 return mqttSetting(c, [&](MqttTarget &t) { return notEmpty(t.user, v); });
             }},
            {QStringLiteral("mqtt-password-file"),
             [](LineConfig &c, const QString &v) { return notEmpty(c.mqttPasswordFile, v); }},
            {QStringLiteral("mqtt-queue"),
             [](LineConfig &c, const QString &v) {
                 return mqttSetting(
                     c, [&](MqttTarget &t) { return wholeInto(t.queueLimit, v, 1, 1000000); });
             }},
            {QStringLiteral("csv"),
             [](LineConfig &c, const QString &v) { return notEmpty(c.options.watch.csv, v); }},
            {QStringLiteral("rotate"), rotation}};
}

// Built at the first call and kept. [stations] is absent because its keys are station numbers, not
// fixed words; readLine() handles that section itself.
const QMap<QString, QMap<QString, Setter>> &keys() {
    static const QMap<QString, QMap<QString, Setter>> table = {
        {QStringLiteral("line"), lineKeys()}, {QStringLiteral("outputs"), outputKeys()}};
    return table;
}

// A station = name line of [stations].
QString station(LineConfig &config, const QString &key, const QString &value) {
    const auto number = wholeNumberIn(key, 1, kHighestStation);
    if (!number)
        return QCoreApplication::translate("cli", "a station is a whole number from 1 to %1")
            .arg(kHighestStation);
    // Compared as numbers, in the map of names, since parseLineConfig() leaves [stations] out of
    // its own check for repeated keys.
    if (config.names.contains(*number))
        return QCoreApplication::translate("cli", "station %1 is named twice").arg(*number);
    // The length is counted in UTF-16 units, as QString counts.
    if (value.isEmpty() || value.size() > kLongestName ||
        std::any_of(value.begin(), value.end(), [](QChar c) { return !c.isPrint(); }))
        return QCoreApplication::translate("cli", "a name is 1 to %1 printable characters")
            .arg(kLongestName);
    config.names.insert(*number, value);
    // Appended in file order, whereas the map sorts by number: lines for 3 and then 1 give the
    // list 3, 1 but names ordered 1, 3.
    config.options.stations.append(*number);
    return {};
}

// What the file says as a whole, once every line has been read.
QString checkWhole(const LineConfig &config) {
    if (config.options.port.isEmpty())
        return QCoreApplication::translate("cli", "[line] has no port");
    if (config.options.watch.rotate != Rotation::None && config.options.watch.csv.isEmpty())
        return QCoreApplication::translate("cli", "[outputs]: rotate needs a csv file");
    if (config.options.watch.mqtt && config.options.watch.mqtt->host.isEmpty())
        return QCoreApplication::translate(
            "cli", "[outputs]: mqtt-user, mqtt-password-file and mqtt-queue need mqtt");
    if (config.influx && config.influx->url.isEmpty())
        return QCoreApplication::translate("cli", "[outputs]: influx-token-file needs influx");
    if (config.options.watch.csv == u"-")
        return QCoreApplication::translate(
            "cli", "[outputs]: csv must name a file: a service has no terminal to write to");
    return {};
}

// Reads one line into the configuration; why it is wrong, if it is.
QString readLine(LineConfig &config, QString &section, const QString &raw, Place &place) {
    // A # starts a comment wherever it stands, even inside a value. Trimming also removes the
    // carriage return of a file with Windows line ends.
    const QString text = raw.section(u'#', 0, 0).trimmed();
    if (text.isEmpty())
        return {};
    if (text.startsWith(u'[')) {
        // [line] has 6 characters, of which the middle 4 are taken. A missing closing bracket
        // gives an empty name, which the table does not contain, so it is refused below.
        section = text.endsWith(u']') ? text.mid(1, text.size() - 2).trimmed() : QString();
        if (!keys().contains(section) && section != u"stations")
            return place.error(QCoreApplication::translate(
                                   "cli", "%1 is not a section: [line], [stations] or [outputs]")
                                   .arg(text));
        return {};
    }
    const qsizetype equals = text.indexOf(u'=');
    // With no equals sign the index is -1 and left() returns the whole text, so the error shows
    // the line as the key.
    place.key = text.left(equals).trimmed();
    if (equals < 0)
        return place.error(QCoreApplication::translate("cli", "not KEY = VALUE"));
    const QString value = text.mid(equals + 1).trimmed();
    if (section.isEmpty())
        return place.error(QCoreApplication::translate("cli", "comes before any section"));
    if (section == u"stations")
        return place.errorIf(station(config, place.key, value));
    // Indexing a const QMap returns a copy and inserts nothing; binding it to a reference keeps
    // that copy alive to the end of the function.
    const auto &known = keys()[section];
    if (!known.contains(place.key))
        return place.error(QCoreApplication::translate("cli", "not a key of [%1] (keys: %2)")
                               .arg(section, QStringList(known.keys()).join(QStringLiteral(", "))));
    return place.errorIf(known[place.key](config, value));
}

} // namespace

std::variant<LineConfig, QString> parseLineConfig(const QString &path, const QString &text) {
    LineConfig config;
    config.path = path;
    config.options.command = Command::Watch;
    config.options.station = QStringLiteral("1");
    QString section;
    QSet<QString> seen;
    const QStringList lines = text.split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Editors count lines from 1, the list from 0.
        Place place{path, int(i + 1), {}};
        QString why = readLine(config, section, lines[i], place);
        // The section is part of the mark, so opening [line] a second time does not hide a
        // repeated port: both give line/port.
        const QString where = section + u'/' + place.key;
        // The setter has already overwritten the first value by now, which does not matter, as the
        // configuration is dropped with the error.
        if (why.isEmpty() && !place.key.isEmpty() && section != u"stations" && seen.contains(where))
            why = place.error(QCoreApplication::translate("cli", "given twice"));
        seen.insert(where);
        if (!why.isEmpty())
            return why;
    }
    if (const QString why = checkWhole(config); !why.isEmpty())
        return QStringLiteral("%1: %2").arg(path, why);
    return config;
}

std::variant<LineConfig, QString> readLineConfig(const QString &path) {
    // A named pipe or a device would hold the start (or a reload) up, or never end.
    if (QFileInfo(path).exists() && !QFileInfo(path).isFile())
        return QCoreApplication::translate("cli", "%1: not a regular file").arg(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("%1: %2").arg(path, file.errorString());
    if (file.size() > kLargestFile)
        return QCoreApplication::translate("cli",
                                           "%1: larger than %2 bytes: not a configuration file")
            .arg(path)
            .arg(kLargestFile);
    // The read is bounded as well, in case the file grows after its size was checked.
    return parseLineConfig(path, QString::fromUtf8(file.read(kLargestFile + 1)));
}

} // namespace cli
