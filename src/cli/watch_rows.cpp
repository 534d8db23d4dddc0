#include "cli/watch_rows.h"

#include "cli/influx.h"
#include "cli/iso_time.h"
#include "cli/mqtt_publisher.h"
#include "cli/output.h"
#include "cli/stations.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <charconv>

namespace cli {

QByteArray mqttReading(const Reading &reading, const QString &name) {
    QJsonObject object{
        {QStringLiteral("time"), reading.timeText()},
        {QStringLiteral("station"), reading.station},
        {QStringLiteral("lux"), reading.lux ? QJsonValue(*reading.lux) : QJsonValue()},
        {QStringLiteral("outcome"), reading.outcome}};
    if (!name.isEmpty())
        object.insert(QStringLiteral("name"), name);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

namespace {

constexpr int kRowChars = 128; // a time, two numbers and an outcome of a few words

// Room for any int is left before this is called.
char *numberWritten(char *at, char *end, int value) {
    return std::to_chars(at, end, value).ptr;
}

// The plain row, "time [station] lux outcome" ("-" for no lux), put together in bytes: every
// part of a row is ASCII, and building it as text and converting that cost a tenth of a poll.
// The end of what it wrote, or null where the row needs text (a time only Qt's formatter
// writes, an outcome beyond ASCII or too long).
char *plainRowWritten(const Reading &reading, bool stationColumn, char (&row)[kRowChars]) {
    char *const end = row + kRowChars;
    char *at = isoTimeWritten(reading.time, row);
    if (!at || end - at < 2 * 12 + 4 + reading.outcome.size())
        return nullptr;
    *at++ = ' ';
    if (stationColumn) {
        at = numberWritten(at, end, reading.station);
        *at++ = ' ';
    }
    if (reading.lux)
        at = numberWritten(at, end, *reading.lux);
    else
        *at++ = '-';
    *at++ = ' ';
    for (const QChar c : reading.outcome) {
        if (c.unicode() >= 0x80)
            return nullptr;
        *at++ = char(c.unicode());
    }
    *at++ = '\n';
    return at;
}

} // namespace

WatchRows::WatchRows(Output &out, const Options &options, QString port, bool stationColumn)
    : m_out(out), m_options(options), m_port(std::move(port)), m_stationColumn(stationColumn) {}

WatchRows::~WatchRows() = default;

int WatchRows::open() {
    const WatchOptions &watch = m_options.watch;
    if (watch.csv == u"-" && !m_out.data(records::logHeader()))
        return writeFailed();
    if (!watch.csv.isEmpty() && watch.csv != u"-") {
        m_csv = std::make_unique<RotatingCsv>(watch.csv, watch.rotate);
        if (!m_csv->open(QDateTime::currentDateTime())) {
            if (!m_csv->openFailed()) {
                m_csvFailed = true; // the header did not get out: a full disk
                return writeFailed();
            }
            return m_out.error(kUsage, QCoreApplication::translate("cli", "cannot write %1: %2")
                                           .arg(m_csv->currentPath(), m_csv->errorString()));
        }
    }
    if (watch.mqtt) {
        m_mqtt = std::make_unique<MqttPublisher>(*watch.mqtt);
        QObject::connect(m_mqtt.get(), &MqttPublisher::note, m_mqtt.get(),
                         [](const QString &text) { print(stderr, text + u'\n'); });
        QString why;
        if (!m_mqtt->start(&why))
            return m_out.error(kUsage, why);
    }
    return kDone;
}

bool WatchRows::toStandardOutput(const Reading &reading) {
    if (m_options.format == Format::Influx)
        return m_out.data(influxLine(reading, m_port));
    if (m_options.watch.csv == u"-")
        return m_out.data(records::logRow(reading.record()));
    // Only the JSON row and the row that needs text read the lux as text: the plain row,
    // nearly every row, writes its digits itself.
    const auto luxText = [&reading] {
        return reading.lux ? QString::number(*reading.lux) : QString();
    };
    if (m_out.json()) {
        const QString lux = luxText();
        QList<std::pair<QString, QString>> fields{{QStringLiteral("time"), reading.timeText()},
                                                  {QStringLiteral("lux"), lux},
                                                  {QStringLiteral("outcome"), reading.outcome}};
        if (m_stationColumn)
            fields.append({QStringLiteral("station"), QString::number(reading.station)});
        return m_out.result(fields);
    }
    if (char row[kRowChars]; const char *end = plainRowWritten(reading, m_stationColumn, row))
        return m_out.data(QByteArrayView(row, end - row));
    // Put together in one buffer of its size, with no placeholders to look for.
    const QString lux = luxText();
    const QString time = reading.timeText();
    const QString station = m_stationColumn ? QString::number(reading.station) : QString();
    const QString shownLux = lux.isEmpty() ? QStringLiteral("-") : lux;
    QString line;
    line.reserve(time.size() + station.size() + shownLux.size() + reading.outcome.size() + 4);
    line.append(time).append(u' ');
    if (m_stationColumn)
        line.append(station).append(u' ');
    line.append(shownLux).append(u' ').append(reading.outcome).append(u'\n');
    return m_out.data(line);
}

bool WatchRows::add(const Reading &reading) {
    if (m_options.watch.rowsToStandardOutput && !toStandardOutput(reading))
        return false;
    if (m_csv && !m_csv->write(reading.record())) {
        m_csvFailed = true;
        return false;
    }
    if (m_mqtt)
        m_mqtt->publish(QString::number(reading.station),
                        mqttReading(reading, m_options.watch.stationNames.value(reading.station)));
    ++m_rows;
    return true;
}

int WatchRows::writeFailed() {
    const QString where =
        m_csvFailed ? m_csv->currentPath() : QCoreApplication::translate("cli", "standard output");
    const QString why = m_csvFailed ? m_csv->errorString() : m_out.writeFailure();
    return m_out.error(kOutputFailed,
                       QCoreApplication::translate("cli", "cannot write %1: %2; %3 %4 written")
                           .arg(where, why)
                           .arg(m_rows)
                           .arg(m_rows == 1 ? QCoreApplication::translate("cli", "row")
                                            : QCoreApplication::translate("cli", "rows")));
}

} // namespace cli
