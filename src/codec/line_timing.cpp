/*
 * Turns a baud rate into character times and silence limits in integer arithmetic, with fractions
 * cut off; the functions share no state and none calls another.
 */
#include "codec/line_timing.h"

namespace codec {

namespace {
constexpr int kFastestTimedRate = 19200;
constexpr std::chrono::microseconds kFastLineSilence{1750};
constexpr std::chrono::microseconds kFastLineGapLimit{750};
} // namespace

std::chrono::nanoseconds wireCharacterTime(const CharacterFormat &format) {
    if (format.baudRate <= 0)
        return {};
    // In half bits, for one and a half stop bits.
    const long long halves =
        2 + 2LL * format.dataBits + (format.parity ? 2 : 0) + format.stopHalfBits;
    // 8N1 at 9600 baud: 20 half bits, 1041666 ns.
    return std::chrono::nanoseconds(halves * 1'000'000'000LL / (2LL * format.baudRate));
}

std::chrono::microseconds silenceCharacterTime(int baudRate) {
    if (baudRate <= 0)
        return {};
    return std::chrono::microseconds(kSilenceBits * 1'000'000 / baudRate);
}

std::chrono::microseconds frameSilence(int baudRate) {
    if (baudRate > kFastestTimedRate)
        return kFastLineSilence;
    if (baudRate <= 0)
        return {};
    // Multiplied before dividing, so only the end result is cut: 9600 baud gives 4010 us, where
    // 3.5 times the already cut 1145 us character would give 4007.5.
    return std::chrono::microseconds(3'500'000LL * kSilenceBits / baudRate);
}

std::chrono::microseconds interCharacterLimit(int baudRate) {
    if (baudRate > kFastestTimedRate)
        return kFastLineGapLimit;
    if (baudRate <= 0)
        return {};
    // 1718 us at 9600 baud.
    return std::chrono::microseconds(1'500'000LL * kSilenceBits / baudRate);
}

} // namespace codec
