#include "survey/probe_time.h"

#include "codec/frame.h"
#include "codec/line_timing.h"
#include "transactions/transactions.h"

#include <algorithm>

namespace survey {

namespace {
constexpr std::chrono::milliseconds kProbeReplyTime{100};
constexpr std::chrono::milliseconds kMargin{20};
constexpr int kReplyLength = 7; // one register's reply
} // namespace

std::chrono::milliseconds probeTime(int baud, std::optional<int> askedMs) {
    const std::chrono::milliseconds asked =
        askedMs ? std::chrono::milliseconds(*askedMs) : kProbeReplyTime;
    if (baud <= 0)
        return asked;
    const auto onTheWire = int(codec::kRequestLength + kReplyLength) *
                           codec::wireCharacterTime(codec::CharacterFormat{baud});
    const auto needed = onTheWire + codec::frameSilence(baud) + kMargin;
    return std::max(std::chrono::ceil<std::chrono::milliseconds>(needed), asked);
}

Reach reachOf(const seriallink::SerialComponent &carrier) {
    if (carrier.framing() == seriallink::Framing::ModbusTcp)
        return Reach::Gateway;
    return carrier.setsLineRate() ? Reach::SerialLine : Reach::PassThrough;
}

QList<int> scanRates(Reach reach, int lineRate, const QList<int> &asked) {
    if (reach != Reach::SerialLine || asked.isEmpty())
        return {lineRate};
    return asked;
}

std::chrono::milliseconds scanProbeTime(Reach reach, int baud, std::optional<int> askedMs) {
    if (reach == Reach::Gateway)
        return askedMs ? std::chrono::milliseconds(*askedMs)
                       : transactions::Transactions::kReplyTime;
    return probeTime(baud, askedMs);
}

std::chrono::milliseconds lookTime(Reach reach, int baud, std::optional<int> askedMs,
                                   int shortestMs) {
    if (reach == Reach::Gateway)
        return scanProbeTime(reach, baud, askedMs);
    return probeTime(baud, askedMs.value_or(shortestMs));
}

} // namespace survey
