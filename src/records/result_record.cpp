/*
 * Turns a judged result into the words and rows the records keep. outcomeWord() supplies the short
 * fixed word shared by the exchange record and the journal entry, while
 * transactions::outcomeText() fills in the longer reason only when the result is not good. Nothing
 * is remembered between calls: the caller passes in when the request was sent and, for a
 * parameter, the value it had before. The converters do not call endsAnExchange(), so that
 * question is the caller's to ask.
 */
#include "records/result_record.h"

#include "codec/register_map.h"
#include "transactions/exchange.h"
#include "transactions/reply_checks.h"
#include "transactions/reply_decoding.h"

namespace records {

using transactions::Outcome;
using transactions::RequestKind;

QString outcomeWord(const transactions::Verdict &verdict) {
    switch (verdict.outcome) {
    case Outcome::Good:
        return QStringLiteral("ok");
    case Outcome::BadChecksum:
        return QStringLiteral("checksum error");
    case Outcome::OtherStation:
        return QStringLiteral("other station %1").arg(verdict.detail);
    case Outcome::OtherFunction:
        return QStringLiteral("other function");
    case Outcome::Exception:
        return QStringLiteral("exception %1").arg(verdict.detail);
    case Outcome::TooShort:
        return QStringLiteral("short reply");
    case Outcome::WrongLength:
        return QStringLiteral("wrong length");
    case Outcome::WrongByteCount:
        return QStringLiteral("wrong byte count %1").arg(verdict.detail);
    case Outcome::EchoMismatch:
        return QStringLiteral("wrong echo");
    case Outcome::OtherAddress:
        return QStringLiteral("other address %1").arg(verdict.detail);
    // Both outcomes get the same word, so a record does not tell them apart.
    case Outcome::NoReply:
    case Outcome::Unanswered:
        return QStringLiteral("no reply");
    case Outcome::PortNotOpen:
        return QStringLiteral("port not open");
    case Outcome::PortLost:
        return QStringLiteral("port lost");
    case Outcome::Late:
        return QStringLiteral("late reply");
    case Outcome::ForeignTransaction:
        return QStringLiteral("foreign transaction %1").arg(verdict.detail);
    case Outcome::NotModbusTcp:
        return QStringLiteral("not modbus tcp");
    case Outcome::MbapLength:
        return QStringLiteral("wrong mbap length");
    case Outcome::OtherUnit:
        return QStringLiteral("other unit %1").arg(verdict.detail);
    case Outcome::GatewayNoPath:
        return QStringLiteral("gateway path unavailable");
    case Outcome::GatewayNoAnswer:
        return QStringLiteral("gateway target no answer");
    case Outcome::GatewayRefused:
        return QStringLiteral("refused by the gateway");
    // Leaves the switch for the return below it. With no default label, a compiler that warns
    // about unhandled enum values can point out a newly added outcome.
    case Outcome::Unasked:
        break;
    }
    return QStringLiteral("unasked");
}

// A lost poll counts even when wasWaiting is false; RequestKind::None is turned down in both
// cases.
bool endsAnExchange(const transactions::Result &result) {
    return (result.wasWaiting || transactions::isLostPoll(result)) &&
           result.request.kind != RequestKind::None;
}

// The empty check comes before front(), which is undefined on an empty vector.
std::optional<int> luxOf(const transactions::Result &result) {
    if (!result.good() || result.request.kind != RequestKind::DataQuery ||
        result.request.reg != 0 || result.registers.empty())
        return std::nullopt;
    return result.registers.front();
}

// A good result that is no data query from register 0 gives a good record without lux, which
// Trend::add() passes over.
ExchangeRecord exchangeRecord(const transactions::Result &result, const QDateTime &sent) {
    ExchangeRecord record;
    record.time = sent;
    record.station = result.request.station;
    record.lux = luxOf(result);
    record.good = result.good();
    record.outcome = outcomeWord(result.verdict);
    if (!record.good)
        record.reason = transactions::outcomeText(result.verdict);
    return record;
}

// A row outside the table is named by its number, so -1 gives "-1" instead of reading past the
// array.
QString parameterName(int row) {
    return row >= 0 && row < codec::kParameterRows
               ? QString::fromLatin1(codec::kParameters[std::size_t(row)].name)
               : QString::number(row);
}

std::optional<JournalEntry> changeEntry(const transactions::Result &result, const QDateTime &sent,
                                        const QString &before) {
    const transactions::Request &request = result.request;
    JournalEntry entry;
    entry.time = sent;
    entry.station = request.station;
    entry.before = before;
    entry.outcome = outcomeWord(result.verdict);
    if (!result.good())
        entry.reason = transactions::outcomeText(result.verdict);
    if (request.kind == RequestKind::ParameterWrite) {
        entry.what = parameterName(request.parameterRow);
        entry.sent = transactions::parameterText(request.parameterRow, request.count);
    } else if (request.kind == RequestKind::AddressChange) {
        entry.what = QStringLiteral("address");
        // Replaces the caller's value. Changing station 5 to 9 gives station 5, before "5" and
        // sent "9", since request.count holds the new address.
        entry.before = QString::number(request.station);
        entry.sent = QString::number(request.count);
    } else {
        return std::nullopt;
    }
    return entry;
}

} // namespace records
