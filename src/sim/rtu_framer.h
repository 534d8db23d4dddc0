#pragma once

#include "sim/deadline.h"

#include <QByteArray>
#include <chrono>
#include <optional>
#include <vector>

namespace sim {

// One character on the line: 10 bits (start, 8 data, stop) at the given rate.
std::chrono::nanoseconds characterTime(int baud);
// The silence that ends an RTU frame: 3.5 character times of 11 bits, and a fixed 1.75 ms
// above 19200 baud.
std::chrono::microseconds frameSilence(int baud);

// The length of a request from its first bytes, where the function fixes it: 8 bytes for
// functions 1 to 6 and the sensor's address read, a byte count for 15, 16 and 23. Empty when
// the function does not say, or the bytes that say it have not arrived yet.
std::optional<qsizetype> requestLength(const QByteArray &start);

// Modbus RTU framing, without I/O or a clock of its own: bytes with the moment they were handed
// over in, frames out. A frame ends at a silence of 3.5 characters; bytes without such a
// silence between them are one frame, whatever they hold.
//
// On a pseudo-terminal the bytes arrive all at once and no silence can be measured in advance,
// so a request whose function fixes its length is complete as soon as exactly that many bytes
// are in (more bytes in the same breath make one bad frame). On a timed line every byte takes
// its character time from the moment it was handed over, and a frame is complete only at the
// silence, as a real slave sees it.
class RtuFramer {
public:
    // The longest frame Modbus RTU allows; anything longer is cut here (and is bad anyway).
    static constexpr qsizetype kMaxFrame = 256;

    RtuFramer(int baud, bool timedLine);

    // Takes bytes handed over at `now`; returns the frames they complete: one that the silence
    // before them had ended, and this one where its length is known and reached.
    std::vector<QByteArray> receive(const QByteArray &bytes, Clock::time_point now);
    // When the frame in progress ends unless more bytes come; empty with none in progress.
    std::optional<Clock::time_point> silenceDue() const;
    // The frame in progress, ended by the silence.
    std::optional<QByteArray> endAtSilence();
    // The frame in progress is a request whose function fixes its length, and all of it is in.
    bool lengthReached() const;
    // When the last byte in has fully arrived on the line.
    Clock::time_point lastByteEnd() const { return m_lastByteEnd; }
    void reset();

private:
    std::optional<QByteArray> takeFrame();

    std::chrono::nanoseconds m_character;
    std::chrono::microseconds m_silence;
    bool m_timed;
    QByteArray m_pending;
    bool m_inFrame = false;
    Clock::time_point m_lastByteEnd{};
};

} // namespace sim
