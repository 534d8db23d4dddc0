/*
 * Stamps the current time with a UTC offset kept in statics between calls, looked up again
 * whenever the quarter index changes, backwards too.
 */
#include "records/local_clock.h"

namespace records {

QDateTime localNow() {
    static qint64 quarter = -1;
    static int offset = 0;
    constexpr qint64 kQuarterMs = 15 * 60 * 1000;
    const qint64 ms = QDateTime::currentMSecsSinceEpoch();
    if (ms / kQuarterMs != quarter) {
        quarter = ms / kQuarterMs;
        offset = QDateTime::fromMSecsSinceEpoch(ms).offsetFromUtc();
    }
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::OffsetFromUTC, offset);
}

} // namespace records
