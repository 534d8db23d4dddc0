/*
 * Turns reply bytes into register values and addresses, and register values into text.
 * closeExchange calls decodeReply only for a good reply to an exchange that was still waiting; the
 * request's kind then picks the helper, and the values land in the same Result. oneRegisterReply
 * stands apart: it has no request to go by and so checks the bytes itself.
 */
#include "transactions/reply_decoding.h"

#include "codec/register_map.h"

namespace transactions {

namespace {

std::uint16_t valuePair(const QByteArray &reply, qsizetype i) {
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(reply[i]) << 8 |
                                      static_cast<std::uint8_t>(reply[i + 1]));
}

// Whole-number arithmetic, so nothing is rounded: 1205 with divisor 100 gives 12 and 5, and the
// padding makes it 12.05, not 12.5. The divisor must be ten to the power of decimals.
QString fixedPoint(std::uint16_t value, int divisor, int decimals) {
    return QString::number(value / divisor) + u'.' +
           QStringLiteral("%1").arg(value % divisor, decimals, 10, QLatin1Char('0'));
}

} // namespace

QString hundredths(std::uint16_t value) {
    return fixedPoint(value, 100, 2);
}
QString tenThousandths(std::uint16_t value) {
    return fixedPoint(value, 10000, 4);
}

// As the register map scales the row: the scale factor in ten-thousandths, the rest as they are.
QString parameterText(int row, std::uint16_t value) {
    if (row < 0 || row >= codec::kParameterRows)
        return QString::number(value);
    const codec::SensorValue &parameter = codec::kParameters[std::size_t(row)];
    return parameter.decimals > 0 ? fixedPoint(value, parameter.scale, parameter.decimals)
                                  : QString::number(value);
}

std::vector<std::uint16_t> registerValues(const QByteArray &reply) {
    std::vector<std::uint16_t> values;
    if (reply.size() < 3)
        return values;
    const int byteCount = static_cast<std::uint8_t>(reply[2]);
    // With a byte count of 4 the pairs start at 3 and 5. An odd count of 5 gives the same two, its
    // last byte left out. The second condition stops before a pair that was only half received.
    for (qsizetype i = 3; i <= byteCount + 1 && i + 1 < reply.size(); i += 2)
        values.push_back(valuePair(reply, i));
    return values;
}

std::optional<std::uint8_t> replyAddress(const QByteArray &reply) {
    if (reply.size() < 4)
        return std::nullopt;
    return static_cast<std::uint8_t>(reply[3]);
}

void decodeReply(Result &result) {
    switch (result.request.kind) {
    case RequestKind::DataQuery:
    case RequestKind::ParameterRead:
        result.registers = registerValues(result.reply);
        break;
    case RequestKind::AddressRead:
        result.address = replyAddress(result.reply);
        break;
    case RequestKind::AddressChange:
        // The sensor's own reply names the new address; the standard echo of the write
        // carries it as the value written.
        result.address = result.reply.size() == static_cast<qsizetype>(codec::kRequestLength)
                             ? std::optional(static_cast<std::uint8_t>(result.reply[5]))
                             : replyAddress(result.reply);
        break;
    default:
        break;
    }
}

std::optional<std::pair<std::uint8_t, std::uint16_t>> oneRegisterReply(const QByteArray &bytes) {
    constexpr qsizetype kLength = 7;
    // Seven bytes are station, function, byte count, two of value and two of CRC. The size is
    // tested first, so the reads after it stay in range.
    if (bytes.size() != kLength || std::uint8_t(bytes[1]) != codec::kReadHoldingRegisters ||
        std::uint8_t(bytes[2]) != 2 || !codec::checksumMatches(bytes))
        return std::nullopt;
    return std::pair{std::uint8_t(bytes[0]), valuePair(bytes, 3)};
}

} // namespace transactions
