#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

namespace records {

// One exchange with the sensor as the records keep it: a row of the data log, a point (or a
// gap) of the trend.
struct ExchangeRecord {
    QDateTime time;         // when the request went out, local time with its offset
    int station = 0;        // the station asked
    std::optional<int> lux; // the value the reply carried, when it carried one
    bool good = false;      // the reply checked against its request; the records take lux
                            // only from a good one, never a stale value the window still shows
    QString outcome;        // in a word or two: "ok", "no reply", "checksum error", ...
    QString reason;         // why it failed, in the operator's words; empty when good
};

// The log's header. Its first three columns are those `rx4418k watch --csv` began with, so a
// reader of those files reads these too.
QString logHeader();

// The record as one row of the log, line feed included; numbers in the C locale.
QString logRow(const ExchangeRecord &record);

} // namespace records
