#include "transactions/reply_decoding.h"

#include "transactions/conversions.h"
#include "transactions/request_record.h"

namespace transactions {

namespace {

std::uint16_t valuePair(const QByteArray &reply, qsizetype i) {
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(reply[i]) << 8 |
                                      static_cast<std::uint8_t>(reply[i + 1]));
}

QString fixedPoint(std::uint16_t value, int divisor, int decimals) {
    return QString::number(value / divisor) + u'.' +
           QStringLiteral("%1").arg(value % divisor, decimals, 10, QLatin1Char('0'));
}

std::optional<QString> valueBoxText(double boxPosition, std::uint16_t value) {
    if (boxPosition == 0 || boxPosition == 6)
        return QString::number(value);
    if (boxPosition == 2)
        return tenThousandths(value);
    if (boxPosition == 1 || boxPosition == 3 || boxPosition == 4 || boxPosition == 5)
        return hundredths(value);
    return std::nullopt;
}

} // namespace

QString hundredths(std::uint16_t value) {
    return fixedPoint(value, 100, 2);
}
QString tenThousandths(std::uint16_t value) {
    return fixedPoint(value, 10000, 4);
}

double startOffset(const QString &startText) {
    const auto start = fieldValue(startText);
    if (!start || *start == 0)
        return 0;
    return 2 * (*start - 1);
}

DataReplyView decodeDataReply(const QByteArray &reply, double offset) {
    DataReplyView view;
    if (reply.size() < 3)
        return view;
    const int byteCount = static_cast<std::uint8_t>(reply[2]);
    int ordinal = 0;
    for (qsizetype i = 3; i <= byteCount + 1 && i + 1 < reply.size(); i += 2, ++ordinal) {
        const double position = ordinal + offset;
        if (auto text = valueBoxText(position, valuePair(reply, i)))
            view.values.push_back({static_cast<long long>(position), *text});
        view.blackenedOrdinals.push_back(ordinal);
    }
    return view;
}

std::optional<QString> decodeParameterReply(const QByteArray &reply, std::int16_t paramIndex) {
    if (reply.size() < 5 || paramIndex < 0 || paramIndex > 4)
        return std::nullopt;
    const std::uint16_t value = valuePair(reply, 3);
    return paramIndex == 0 ? tenThousandths(value) : QString::number(value);
}

std::optional<QString> decodeAddressReply(const QByteArray &reply) {
    if (reply.size() < 4)
        return std::nullopt;
    return QString::number(static_cast<std::uint8_t>(reply[3]));
}

ReplyView decodeReply(const QByteArray &reply, std::int16_t cmdKind, double startOffset,
                      std::int16_t paramIndex) {
    ReplyView view;
    switch (cmdKind) {
    case kDataQuery:
        view.data = decodeDataReply(reply, startOffset);
        break;
    case kParameterRead:
        if (auto text = decodeParameterReply(reply, paramIndex))
            view.parameter = ParameterText{paramIndex, *text};
        break;
    case kAddress:
        view.address = decodeAddressReply(reply);
        break;
    default: // a write's echo, or a reply before any request: shown, not decoded
        break;
    }
    return view;
}

} // namespace transactions
