#include "cli/iso_time.h"

#include <chrono>
#include <cstdlib>

namespace cli {

namespace {

// Writes value in width decimal digits, zeros in front.
char16_t *digits(char16_t *at, int value, int width) {
    for (int i = width - 1; i >= 0; --i, value /= 10)
        at[i] = char16_t(u'0' + value % 10);
    return at + width;
}

char16_t *put(char16_t *at, char16_t c) {
    *at = c;
    return at + 1;
}

} // namespace

QString isoTimeWithMs(const QDateTime &time) {
    using namespace std::chrono;
    const int offset = time.offsetFromUtc();
    const sys_time<milliseconds> local{milliseconds(time.toMSecsSinceEpoch() + offset * 1000LL)};
    const sys_days day = floor<days>(local);
    const year_month_day date{day};
    // Local time (written without its offset), years of other widths and an invalid time as
    // Qt has them.
    const bool fixedOffset = time.timeSpec() == Qt::UTC || time.timeSpec() == Qt::OffsetFromUTC;
    if (!fixedOffset || !time.isValid() || int(date.year()) < 0 || int(date.year()) > 9999)
        return time.toString(Qt::ISODateWithMs);
    const hh_mm_ss clock{local - day};
    char16_t text[32];
    char16_t *at = digits(text, int(date.year()), 4);
    at = digits(put(at, u'-'), int(unsigned(date.month())), 2);
    at = digits(put(at, u'-'), int(unsigned(date.day())), 2);
    at = digits(put(at, u'T'), int(clock.hours().count()), 2);
    at = digits(put(at, u':'), int(clock.minutes().count()), 2);
    at = digits(put(at, u':'), int(clock.seconds().count()), 2);
    at = digits(put(at, u'.'), int(clock.subseconds().count()), 3);
    if (time.timeSpec() == Qt::UTC) {
        at = put(at, u'Z');
    } else {
        const int minutes = std::abs(offset) / 60;
        at = digits(put(at, offset < 0 ? u'-' : u'+'), minutes / 60, 2);
        at = digits(put(at, u':'), minutes % 60, 2);
    }
    return QString(reinterpret_cast<const QChar *>(text), at - text);
}

} // namespace cli
