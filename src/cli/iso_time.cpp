/*
 * Turns a QDateTime into ISO 8601 text by splitting its millisecond count into calendar fields and
 * writing their digits into the caller's buffer. The helpers return the position just after what
 * they wrote, so the calls chain from left to right. A time the fast path declines with null goes
 * to Qt's formatter in the QString form.
 */
#include "cli/iso_time.h"

#include <chrono>
#include <cstdlib>

namespace cli {

namespace {

// Writes value in width decimal digits, zeros in front.
char *digits(char *at, int value, int width) {
    // Fills from the right, so 7 in width 3 gives 007; digits beyond the width would be lost.
    for (int i = width - 1; i >= 0; --i, value /= 10)
        at[i] = char('0' + value % 10);
    return at + width;
}

char *put(char *at, char c) {
    *at = c;
    return at + 1;
}

} // namespace

char *isoTimeWritten(const QDateTime &time, char *at) {
    using namespace std::chrono;
    const int offset = time.offsetFromUtc();
    const sys_time<milliseconds> local{milliseconds(time.toMSecsSinceEpoch() + offset * 1000LL)};
    // Floor, not truncation, keeps times before 1970 right: -1 ms is 23:59:59.999 on the day
    // before.
    const sys_days day = floor<days>(local);
    const year_month_day date{day};
    // Local time (written without its offset), years of other widths and an invalid time as
    // Qt has them.
    const bool fixedOffset = time.timeSpec() == Qt::UTC || time.timeSpec() == Qt::OffsetFromUTC;
    if (!fixedOffset || !time.isValid() || int(date.year()) < 0 || int(date.year()) > 9999)
        return nullptr;
    const hh_mm_ss clock{local - day};
    at = digits(at, int(date.year()), 4);
    at = digits(put(at, '-'), int(unsigned(date.month())), 2);
    at = digits(put(at, '-'), int(unsigned(date.day())), 2);
    at = digits(put(at, 'T'), int(clock.hours().count()), 2);
    at = digits(put(at, ':'), int(clock.minutes().count()), 2);
    at = digits(put(at, ':'), int(clock.seconds().count()), 2);
    at = digits(put(at, '.'), int(clock.subseconds().count()), 3);
    if (time.timeSpec() == Qt::UTC)
        return put(at, 'Z');
    // The sign is written apart: -12600 s gives 210 minutes, then -03:30.
    const int minutes = std::abs(offset) / 60;
    at = digits(put(at, offset < 0 ? '-' : '+'), minutes / 60, 2);
    return digits(put(at, ':'), minutes % 60, 2);
}

QString isoTimeWithMs(const QDateTime &time) {
    char text[kIsoTimeChars];
    const char *end = isoTimeWritten(time, text);
    if (!end)
        return time.toString(Qt::ISODateWithMs);
    return QString::fromLatin1(text, end - text);
}

} // namespace cli
