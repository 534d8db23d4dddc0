#pragma once

#include <QDateTime>
#include <QString>

namespace cli {

// The time as QDateTime writes it in ISO 8601 with milliseconds, "2026-12-31T14:05:09.123+01:00"
// ("Z" at UTC), digit by digit for a time at UTC or a fixed offset (every reading's): Qt's
// general formatter took a fifth of a poll's CPU.
QString isoTimeWithMs(const QDateTime &time);

// The longest text isoTimeWritten() writes.
inline constexpr int kIsoTimeChars = 29;

// The same characters written at `at` (room for kIsoTimeChars), for a line put together in
// bytes; the end of what it wrote, or null for a time only Qt's formatter writes as
// isoTimeWithMs() does (a local time, an invalid one, a year outside 0 to 9999).
char *isoTimeWritten(const QDateTime &time, char *at);

} // namespace cli
