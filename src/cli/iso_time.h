#pragma once

#include <QDateTime>
#include <QString>

namespace cli {

// The time as QDateTime writes it in ISO 8601 with milliseconds, "2026-12-31T14:05:09.123+01:00"
// ("Z" at UTC), digit by digit for a time at UTC or a fixed offset (every reading's): Qt's
// general formatter took a fifth of a poll's CPU.
QString isoTimeWithMs(const QDateTime &time);

} // namespace cli
