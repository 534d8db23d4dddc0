#pragma once

#include <QByteArray>
#include <QList>
#include <chrono>
#include <optional>
#include <vector>

namespace codec {

// The clock the framer's moments are read on.
using LineClock = std::chrono::steady_clock;

// The length of a request from its first bytes, where the function fixes it: 8 bytes for
// functions 1 to 6 and the sensor's address read, a byte count for 15, 16 and 23. Empty when
// the function does not say, or the bytes that say it have not arrived yet.
std::optional<qsizetype> requestLength(const QByteArray &start);

// The frames bytes taken together hold, where a carrier with no silences between frames (a
// gateway's TCP stream) brought several at once: split only when the whole is a run of frames
// that each check, each of a length its own function code allows (an exception 5 bytes, a
// register read 5 plus its byte count, function 6 an echo of 8 or the sensor's 6-byte address
// reply, the address read 6). Anything else, a frame with a byte too many included, stays one.
QList<QByteArray> framesIn(const QByteArray &bytes);
// The bytes are a single reply of a length its function code allows: framesIn() gives it whole.
bool isOneWholeReply(const QByteArray &bytes);

// Modbus RTU framing, without I/O or a clock of its own: bytes in as they arrive, whole frames
// out. One framer hears either side of the line.
//
// Requests, as a slave hears them: bytes come with the moment they were handed over, and a
// frame ends at a silence of 3.5 characters; bytes without such a silence between them are one
// frame, whatever they hold. On a pseudo-terminal the bytes arrive all at once and no silence
// can be measured in advance, so a request whose function fixes its length is complete as soon
// as exactly that many bytes are in (more bytes in the same breath make one bad frame). On a
// timed line every byte takes its character time from the moment it was handed over, and a
// frame is complete only at the silence, as a real slave sees it.
//
// Replies, as the master hears them: the framer is given the request in flight, and a reply is
// whole once the length that request asks for is in, however many bytes more came with the
// last piece (a byte too many stays one bad frame). An exception reply, the request's station
// and function with the exception bit, is whole at its 5 bytes. A write to the address
// register is answered by the sensor's own 6-byte reply or by the 8-byte echo of a standard
// slave, which the function code alone cannot tell apart: bytes that begin the echo make the
// reply whole only at its 8th byte. A line that has just opened, with no request of its own,
// shows every byte as it comes.
class RtuFramer {
public:
    // The longest frame Modbus RTU allows; anything longer is cut here (and is bad anyway).
    static constexpr qsizetype kMaxFrame = 256;

    // A framer of requests at this rate, on a timed line or a pseudo-terminal.
    RtuFramer(int baud, bool timedLine);
    // A framer of replies: no silences, each reply framed by the request it answers.
    RtuFramer();

    // Requests. Takes bytes handed over at `now`; returns the frames they complete: one that
    // the silence before them had ended, and this one where its length is known and reached.
    std::vector<QByteArray> receive(const QByteArray &bytes, LineClock::time_point now);
    // When the frame in progress ends unless more bytes come; empty with none in progress.
    std::optional<LineClock::time_point> silenceDue() const;
    // The frame in progress, ended by the silence.
    std::optional<QByteArray> endAtSilence();
    // The frame in progress is a request whose function fixes its length, and all of it is in.
    bool lengthReached() const;
    // When the last byte in has fully arrived on the line.
    LineClock::time_point lastByteEnd() const { return m_lastByteEnd; }

    // Replies. The request now in flight and the length of its whole reply (a register read's
    // length follows from the count it asked, whatever function it carries).
    void awaitReplyTo(const QByteArray &request, qsizetype replyLength);
    // The line has just opened: until the next request every byte is a whole reply.
    void awaitAnyBytes();
    // Bytes as they arrived, kept until taken.
    void append(const QByteArray &bytes);
    // The bytes in hold at least the whole reply.
    bool replyWhole() const;
    // The bytes in are exactly an exception reply to the request in flight.
    bool exceptionWhole() const;
    // True when the bytes in begin the 8-byte echo of an address change and are not all of it
    // yet; from then on the reply is whole only once all of it is in.
    bool holdForLongerEcho();
    // How many bytes make the awaited reply whole: 1 while nothing is awaited.
    qsizetype awaitedLength() const { return m_replyLength; }
    // Everything in and not yet taken.
    const QByteArray &pending() const { return m_pending; }
    // Everything in, taken out.
    QByteArray takeAll();

    // Drops everything in. Bytes still travelling go too: a flood a client left behind must
    // not keep the line busy.
    void reset();

private:
    std::optional<QByteArray> takeFrame();
    bool isAddressChange() const;

    std::chrono::nanoseconds m_character{0};
    std::chrono::microseconds m_silence{0};
    bool m_timed = false;
    QByteArray m_pending;
    bool m_inFrame = false;
    LineClock::time_point m_lastByteEnd{};
    QByteArray m_request;        // the request in flight, for replies
    qsizetype m_replyLength = 0; // how many bytes make its reply whole; 0: none awaited
};

} // namespace codec
