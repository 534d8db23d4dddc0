#pragma once

#include <chrono>

// How long characters and the silences between frames take on a serial line: one definition,
// for the tool's carriers, its engine and the virtual sensor alike.
namespace codec {

// One character as the line's settings make it.
struct CharacterFormat {
    int baudRate = 9600;
    int dataBits = 8;
    bool parity = false;
    int stopHalfBits = 2; // 2: one stop bit, 3: one and a half, 4: two
};

// How long one character really takes on the wire: a start bit, the data bits, a parity bit
// where there is one and the stop bits (10 bits for 8N1, 11 for 8E1 or 8N2). What a frame's own
// time on the wire is counted in. Zero for a rate that is not positive.
std::chrono::nanoseconds wireCharacterTime(const CharacterFormat &format);

// The bits of the character the RTU silences and gaps are counted in (t3.5 and t1.5): start,
// 8 data, parity or a second stop bit, whatever the line's own format.
inline constexpr int kSilenceBits = 11;

// That character in whole microseconds. Zero for a rate that is not positive.
std::chrono::microseconds silenceCharacterTime(int baudRate);

// The silence that ends an RTU frame: 3.5 of those characters, and a fixed 1.75 ms above
// 19200 baud.
std::chrono::microseconds frameSilence(int baudRate);

// The longest gap between two characters of one frame: 1.5 of those characters, and a fixed
// 750 us above 19200 baud.
std::chrono::microseconds interCharacterLimit(int baudRate);

} // namespace codec
