#include "cli/influx.h"

#include "cli/stations.h"

namespace cli {

QString influxTag(const QString &text) {
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        // Two backslashes read as one, so a backslash of the name is doubled too.
        if (c == u',' || c == u'=' || c == u' ' || c == u'\\')
            escaped += u'\\';
        // A line break would end the line; a tag cannot carry one.
        escaped += c == u'\n' || c == u'\r' ? QChar(u' ') : c;
    }
    return escaped;
}

QString influxString(const QString &text) {
    QString escaped = text;
    escaped.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
    return u'"' + escaped + u'"';
}

QString influxLine(const Reading &reading, const QString &port) {
    const auto ns =
        std::chrono::duration_cast<std::chrono::nanoseconds>(reading.at.time_since_epoch());
    const QString fields =
        reading.good() ? QStringLiteral("lux=%1i,ok=true").arg(*reading.lux)
                       : QStringLiteral("ok=false,outcome=%1").arg(influxString(reading.outcome));
    return QStringLiteral("rx4418k,station=%1,port=%2 %3 %4\n")
        .arg(reading.station)
        .arg(influxTag(port), fields)
        .arg(qint64(ns.count()));
}

} // namespace cli
