#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

// What a reply means, by the kind of the request sent last. Pure: bytes in, texts out.
// Replies are taken as they come: no checksum, station, function or length check, only the
// fixed byte positions, and never a byte the reply does not hold.
namespace transactions {

// "#0.00" and "#0.0000" of value / 100 and value / 10000, exact for whole values.
QString hundredths(std::uint16_t value);
QString tenThousandths(std::uint16_t value);

struct ValueText {
    long long boxPosition; // the value box it goes to, 0 to 6
    QString text;
};

struct DataReplyView {
    std::vector<ValueText> values;      // one per box position 0 to 6 that was hit
    std::vector<int> blackenedOrdinals; // value ordinals decoded, whose box turns black
};

// The start offset of a data-query reply from the start-address text: 0 for 0 or text that
// is not a number, else 2 x (start - 1) of the field value.
double startOffset(const QString &startText);

// A read-registers answer: byte 2 is the byte count N, the values follow from byte 3 on, two
// bytes each, high-order first.
DataReplyView decodeDataReply(const QByteArray &reply, double startOffset);

// A one-register answer for parameter row paramIndex: bytes 3 and 4. Empty when the reply
// is shorter or the row does not exist.
std::optional<QString> decodeParameterReply(const QByteArray &reply, std::int16_t paramIndex);

// An address answer: byte 3 is the sensor's bus address.
std::optional<QString> decodeAddressReply(const QByteArray &reply);

struct ParameterText {
    std::int16_t row;
    QString text;
};

// Everything one reply writes into the window, by the kind of the last request sent.
struct ReplyView {
    DataReplyView data;                     // a data-query reply
    std::optional<ParameterText> parameter; // a parameter-read reply
    std::optional<QString> address;         // an address reply
};

ReplyView decodeReply(const QByteArray &reply, std::int16_t cmdKind, double startOffset,
                      std::int16_t paramIndex);

} // namespace transactions
