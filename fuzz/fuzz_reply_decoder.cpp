// Any reply bytes with any request kind, start text and parameter row.
#include "codec/frame.h"
#include "codec/hex_text.h"
#include "codec/rtu_framer.h"
#include "fuzz_check.h"
#include "transactions/reply_checks.h"
#include "transactions/reply_decoding.h"
#include "window/box_paint.h"

#include <cstddef>
#include <cstdint>

namespace {

// The reply fed to the framer in pieces of 1 to 7 bytes while a request of the fuzzer's
// making waits: every byte is taken once, in order, and only whole: an exception reply that
// checks, or at least the length awaited.
void framerKeepsEveryByte(const QByteArray &reply, const std::uint8_t *head) {
    QByteArray body(6, '\0');
    for (int i = 0; i < 4; ++i)
        body[i] = char(head[i]);
    body[5] = char(head[1]);
    codec::RtuFramer framer;
    framer.awaitReplyTo(codec::withChecksum(body), 5 + head[2] % 12);
    QByteArray taken;
    for (qsizetype at = 0; at < reply.size();) {
        const qsizetype piece = 1 + (at + head[3]) % 7;
        framer.append(reply.mid(at, piece));
        at += piece;
        if (framer.exceptionWhole()) {
            FUZZ_CHECK(framer.pending().size() == 5 && codec::checksumMatches(framer.pending()));
            taken += framer.takeAll();
        } else if (framer.replyWhole() && !framer.holdForLongerEcho()) {
            FUZZ_CHECK(framer.pending().size() >= framer.awaitedLength());
            taken += framer.takeAll();
        }
    }
    FUZZ_CHECK(taken + framer.pending() == reply);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size < 4)
        return 0;
    const auto kind = static_cast<transactions::RequestKind>(
        data[0] % (int(transactions::RequestKind::AddressChange) + 1));
    const int row = static_cast<std::int8_t>(data[2]);
    const std::size_t startLength = std::min<std::size_t>(data[3] % 16, size - 4);
    const QString start =
        QString::fromLatin1(reinterpret_cast<const char *>(data + 4), qsizetype(startLength));
    const QByteArray reply(reinterpret_cast<const char *>(data + 4 + startLength),
                           qsizetype(size - 4 - startLength));

    transactions::Result result;
    result.request.kind = kind;
    result.request.count = data[1];
    result.request.parameterRow = row;
    result.reply = reply;
    result.wasWaiting = data[1] & 1;
    transactions::decodeReply(result);
    // Every value decoded came from two bytes the reply holds.
    const std::size_t decoded = result.registers.size();
    FUZZ_CHECK(decoded == 0 || 3 + 2 * decoded <= std::size_t(reply.size()));
    // The address a reply names: its fourth byte, or the value an address change's echo wrote.
    const bool echo = kind == transactions::RequestKind::AddressChange &&
                      reply.size() == qsizetype(codec::kRequestLength);
    if (result.address)
        FUZZ_CHECK(reply.size() >= 4 && *result.address == std::uint8_t(reply[echo ? 5 : 3]));
    for (const bool good : {true, false}) {
        result.verdict.outcome =
            good ? transactions::Outcome::Good : transactions::Outcome::NoReply;
        const window::BoxPaint paint = window::boxPaint(result, start);
        for (const auto &[box, text] : paint.values)
            FUZZ_CHECK(box >= 0 && box < window::kValueBoxes && !text.isEmpty());
        if (paint.parameter)
            FUZZ_CHECK(paint.parameter->first >= 0 &&
                       paint.parameter->first < window::kParameterBoxes);
        for (const auto &boxes : {paint.black, paint.grey}) {
            for (const window::BoxRef &box : boxes)
                FUZZ_CHECK(box.index >= 0 && box.index < window::kParameterBoxes);
        }
    }
    FUZZ_CHECK(codec::dumpText(reply).size() == 3 * reply.size());
    // Frames taken together split into frames that each check, losing and adding no byte.
    const QList<QByteArray> frames = codec::framesIn(reply);
    FUZZ_CHECK(frames.join() == reply);
    if (frames.size() > 1) {
        for (const QByteArray &frame : frames)
            FUZZ_CHECK(codec::checksumMatches(frame));
    }

    framerKeepsEveryByte(reply, data);

    // A reply passes its checks only when it is whole and answers the request.
    transactions::Request request;
    request.kind = transactions::RequestKind::DataQuery;
    request.station = request.replyStation = data[0];
    request.function = data[1];
    request.replyLength = data[2] % 32;
    const transactions::Verdict verdict = transactions::checkReply(reply, request);
    if (verdict.outcome == transactions::Outcome::Good) {
        FUZZ_CHECK(reply.size() == request.replyLength && codec::checksumMatches(reply));
        FUZZ_CHECK(std::uint8_t(reply[0]) == request.station &&
                   std::uint8_t(reply[1]) == request.function);
    }
    FUZZ_CHECK(!transactions::outcomeText(verdict).isEmpty());
    return 0;
}
