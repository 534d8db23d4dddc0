#include "cli/influx.h"

#include "cli/stations.h"

#include <QCoreApplication>

namespace cli {

QString influxTag(const QString &text) {
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        // A backslash is not doubled: InfluxDB would store both. Before a comma, an equals sign
        // or a space, the name's own backslash and the escape's read as that backslash and
        // that character.
        if (c == u',' || c == u'=' || c == u' ')
            escaped += u'\\';
        escaped += c;
    }
    return escaped;
}

QString influxTagFault(const QString &text) {
    if (text.contains(u'\n') || text.contains(u'\r'))
        return QCoreApplication::translate("cli", "it holds a line break");
    if (text.endsWith(u'\\'))
        return QCoreApplication::translate("cli", "it ends in a backslash");
    return {};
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
