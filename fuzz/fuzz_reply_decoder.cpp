// Any reply bytes with any request kind, start text and parameter row.
#include "codec/frame.h"
#include "codec/hex_text.h"
#include "fuzz_check.h"
#include "transactions/reply_checks.h"
#include "transactions/reply_decoding.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size < 4)
        return 0;
    const auto kind = static_cast<std::int16_t>(data[0] | data[1] << 8);
    const auto paramIndex = static_cast<std::int16_t>(static_cast<std::int8_t>(data[2]));
    const std::size_t startLength = std::min<std::size_t>(data[3] % 16, size - 4);
    const QString start =
        QString::fromLatin1(reinterpret_cast<const char *>(data + 4), qsizetype(startLength));
    const QByteArray reply(reinterpret_cast<const char *>(data + 4 + startLength),
                           qsizetype(size - 4 - startLength));

    const transactions::ReplyView view =
        transactions::decodeReply(reply, kind, transactions::startOffset(start), paramIndex);
    for (const transactions::ValueText &value : view.data.values) {
        FUZZ_CHECK(value.boxPosition >= 0 && value.boxPosition <= 6);
        FUZZ_CHECK(!value.text.isEmpty());
    }
    // Every value decoded came from two bytes the reply holds.
    const std::size_t decoded = view.data.blackenedOrdinals.size();
    FUZZ_CHECK(decoded == 0 || 3 + 2 * decoded <= std::size_t(reply.size()));
    if (view.parameter)
        FUZZ_CHECK(view.parameter->row >= 0 && view.parameter->row <= 4);
    if (view.address)
        FUZZ_CHECK(reply.size() >= 4 && view.address->toInt() == std::uint8_t(reply[3]));
    FUZZ_CHECK(codec::dumpText(reply).size() == 3 * reply.size());

    // A reply passes its checks only when it is whole and answers the request.
    transactions::RequestRecord request;
    request.kind = transactions::kDataQuery;
    request.station = request.replyStation = data[0];
    request.function = data[1];
    request.replyLength = static_cast<std::int16_t>(data[2] % 32);
    const transactions::Verdict verdict = transactions::checkReply(reply, request);
    if (verdict.outcome == transactions::Outcome::Good) {
        FUZZ_CHECK(reply.size() == request.replyLength && codec::checksumMatches(reply));
        FUZZ_CHECK(std::uint8_t(reply[0]) == request.station &&
                   std::uint8_t(reply[1]) == request.function);
    }
    FUZZ_CHECK(!transactions::outcomeText(verdict).isEmpty());
    return 0;
}
