#include "sim/rtu_framer.h"

#include <algorithm>

namespace sim {

namespace {
constexpr int kBitsOnLine = 10;     // 8N1: start, 8 data bits, stop
constexpr int kBitsForSilence = 11; // the standard counts 11 bits a character for t3.5
constexpr std::chrono::microseconds kFastLineSilence{1750};

std::uint8_t byteAt(const QByteArray &bytes, qsizetype i) {
    return static_cast<std::uint8_t>(bytes[i]);
}
} // namespace

std::chrono::nanoseconds characterTime(int baud) {
    return std::chrono::nanoseconds(1'000'000'000L * kBitsOnLine / baud);
}

std::chrono::microseconds frameSilence(int baud) {
    if (baud > 19200)
        return kFastLineSilence;
    return std::chrono::microseconds(3'500'000LL * kBitsForSilence / baud);
}

std::optional<qsizetype> requestLength(const QByteArray &start) {
    if (start.size() < 2)
        return std::nullopt;
    const std::uint8_t function = byteAt(start, 1);
    if ((function >= 1 && function <= 6) || function == 0x25)
        return 8;
    if (function == 15 || function == 16) // station, function, address, quantity, count, data, CRC
        return start.size() > 6 ? std::optional<qsizetype>(9 + byteAt(start, 6)) : std::nullopt;
    if (function == 23) // read address and quantity, write address and quantity, count, data, CRC
        return start.size() > 10 ? std::optional<qsizetype>(13 + byteAt(start, 10)) : std::nullopt;
    return std::nullopt;
}

RtuFramer::RtuFramer(int baud, bool timedLine)
    : m_character(characterTime(baud)), m_silence(frameSilence(baud)), m_timed(timedLine) {}

std::vector<QByteArray> RtuFramer::receive(const QByteArray &bytes, Clock::time_point now) {
    std::vector<QByteArray> frames;
    if (bytes.isEmpty())
        return frames;
    // On a timed line bytes queue behind the ones still travelling.
    const Clock::time_point start = m_timed ? std::max(now, m_lastByteEnd) : now;
    if (m_inFrame && start - m_lastByteEnd >= m_silence) {
        if (auto frame = takeFrame())
            frames.push_back(*frame);
    }
    m_inFrame = true;
    m_lastByteEnd =
        m_timed ? start + std::chrono::duration_cast<Clock::duration>(m_character * bytes.size())
                : now;
    m_pending += bytes.left(kMaxFrame + 1 - m_pending.size());
    if (!m_timed) {
        const auto length = requestLength(m_pending);
        if (length && m_pending.size() == *length) {
            if (auto frame = takeFrame())
                frames.push_back(*frame);
        }
    }
    return frames;
}

std::optional<Clock::time_point> RtuFramer::silenceDue() const {
    if (!m_inFrame)
        return std::nullopt;
    return m_lastByteEnd + m_silence;
}

std::optional<QByteArray> RtuFramer::endAtSilence() {
    return takeFrame();
}

bool RtuFramer::lengthReached() const {
    const auto length = requestLength(m_pending);
    return length && m_pending.size() == *length;
}

std::optional<QByteArray> RtuFramer::takeFrame() {
    if (!m_inFrame)
        return std::nullopt;
    QByteArray frame;
    frame.swap(m_pending);
    m_inFrame = false;
    return frame;
}

// Bytes still travelling go too: a flood a client left behind must not keep the line busy.
void RtuFramer::reset() {
    m_pending.clear();
    m_inFrame = false;
    m_lastByteEnd = {};
}

} // namespace sim
