/*
 * Builds the log's header and rows; logRow() must keep its fields in the order of the names in
 * logHeader().
 */
#include "records/exchange_record.h"

#include "codec/register_map.h"
#include "records/csv.h"

namespace records {

QString logHeader() {
    return csvRow({QStringLiteral("time"), QString::fromLatin1(codec::kIlluminance.name),
                   QStringLiteral("outcome"), QStringLiteral("station"), QStringLiteral("reason")});
}

QString logRow(const ExchangeRecord &record) {
    // Asks whether lux is there, not whether it is nonzero: a good 0 is written as "0".
    const bool hasValue = record.good && record.lux;
    return csvRow({recordTime(record.time), hasValue ? QString::number(*record.lux) : QString(),
                   record.outcome, QString::number(record.station), record.reason});
}

} // namespace records
