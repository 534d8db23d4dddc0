#pragma once

#include <QString>

// InfluxDB's line protocol, as Telegraf's execd input reads it from standard output.
namespace cli {

struct Reading;

// One line for one poll: `rx4418k,station=5,port=COM1 lux=1234i,ok=true 1767189600123000000`;
// a failed poll has ok=false and its outcome, and no lux, so that the gap shows. The time is
// the request's, in nanoseconds since 1970; tag values are escaped as the protocol wants.
QString influxLine(const Reading &reading, const QString &port);

// A tag key or value with its commas, equals signs and spaces escaped, its backslashes as they
// are: InfluxDB 1.x takes a backslash as one unless it stands before one of those three.
QString influxTag(const QString &text);
// Why the text cannot be a tag value InfluxDB stores as it is, or empty when it can: a line
// break would end the line, and a backslash at the end would escape what ends the value.
QString influxTagFault(const QString &text);
// A string field value in double quotes, its quotes and backslashes escaped.
QString influxString(const QString &text);

} // namespace cli
