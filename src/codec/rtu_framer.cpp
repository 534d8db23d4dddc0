#include "codec/rtu_framer.h"

#include "codec/frame.h"
#include "codec/line_timing.h"

#include <QVarLengthArray>
#include <algorithm>
#include <utility>

namespace codec {

namespace {

constexpr qsizetype kExceptionLength = 5;

std::uint8_t byteAt(const QByteArray &bytes, qsizetype i) {
    return static_cast<std::uint8_t>(bytes[i]);
}

// The lengths a reply frame beginning with these bytes may have, by its function code; held in
// place, since every reply is looked at so.
QVarLengthArray<qsizetype, 2> replyLengths(QByteArrayView start) {
    if (start.size() < 3)
        return {};
    QVarLengthArray<qsizetype, 2> lengths = replyPduLengths(start.sliced(1));
    for (qsizetype &length : lengths)
        length += 3; // the station before the PDU, the checksum after it
    return lengths;
}

// The length of the checking frame at `from` behind which the rest of the bytes split into such
// frames too, found from the end backwards; 0 where there is none.
std::vector<qsizetype> splitLengths(const QByteArray &bytes) {
    const qsizetype size = bytes.size();
    std::vector<qsizetype> lengthAt(std::size_t(size) + 1, 0);
    const auto splits = [&](qsizetype at) { return at == size || lengthAt[std::size_t(at)] > 0; };
    for (qsizetype from = size - 1; from >= 0; --from) {
        const QByteArray rest = bytes.mid(from, 3);
        for (const qsizetype length : replyLengths(rest)) {
            if (length <= size - from && splits(from + length) &&
                checksumMatches(bytes.mid(from, length))) {
                lengthAt[std::size_t(from)] = length;
                break;
            }
        }
    }
    return lengthAt;
}

} // namespace

std::optional<qsizetype> requestLength(const QByteArray &start) {
    if (start.size() < 2)
        return std::nullopt;
    const std::uint8_t function = byteAt(start, 1);
    if ((function >= 1 && function <= 6) || function == kAddressReadFunction)
        return 8;
    if (function == 15 || function == 16) // station, function, address, quantity, count, data, CRC
        return start.size() > 6 ? std::optional<qsizetype>(9 + byteAt(start, 6)) : std::nullopt;
    if (function == 23) // read address and quantity, write address and quantity, count, data, CRC
        return start.size() > 10 ? std::optional<qsizetype>(13 + byteAt(start, 10)) : std::nullopt;
    return std::nullopt;
}

// Nearly always the bytes are one reply, whole: that is all the search in framesIn() would
// find. A first frame of a length its code allows is the whole, or leaves too few bytes for
// another frame, so the whole stays one whether or not it checks; its checksum is judged once,
// with the reply.
bool isOneWholeReply(const QByteArray &bytes) {
    return replyLengths(QByteArrayView(bytes).first(std::min<qsizetype>(3, bytes.size())))
        .contains(bytes.size());
}

QList<QByteArray> framesIn(const QByteArray &bytes) {
    if (isOneWholeReply(bytes))
        return {bytes};
    const std::vector<qsizetype> lengthAt = splitLengths(bytes);
    if (bytes.isEmpty() || lengthAt[0] == 0 || lengthAt[0] == bytes.size())
        return {bytes};
    QList<QByteArray> frames;
    for (qsizetype at = 0; at < bytes.size(); at += lengthAt[std::size_t(at)])
        frames.append(bytes.mid(at, lengthAt[std::size_t(at)]));
    return frames;
}

RtuFramer::RtuFramer(int baud, bool timedLine)
    : m_character(wireCharacterTime(CharacterFormat{baud})), m_silence(frameSilence(baud)),
      m_timed(timedLine) {}

RtuFramer::RtuFramer() : m_replyLength(1) {}

std::vector<QByteArray> RtuFramer::receive(const QByteArray &bytes, LineClock::time_point now) {
    std::vector<QByteArray> frames;
    if (bytes.isEmpty())
        return frames;
    // On a timed line bytes queue behind the ones still travelling.
    const LineClock::time_point start = m_timed ? std::max(now, m_lastByteEnd) : now;
    if (m_inFrame && start - m_lastByteEnd >= m_silence) {
        if (auto frame = takeFrame())
            frames.push_back(*frame);
    }
    m_inFrame = true;
    m_lastByteEnd =
        m_timed
            ? start + std::chrono::duration_cast<LineClock::duration>(m_character * bytes.size())
            : now;
    m_pending += bytes.left(kMaxFrame + 1 - m_pending.size());
    if (!m_timed && lengthReached()) {
        if (auto frame = takeFrame())
            frames.push_back(*frame);
    }
    return frames;
}

std::optional<LineClock::time_point> RtuFramer::silenceDue() const {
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

void RtuFramer::awaitReplyTo(const QByteArray &request, qsizetype replyLength) {
    m_request = request;
    m_replyLength = replyLength;
}

void RtuFramer::awaitAnyBytes() {
    m_replyLength = 1;
}

void RtuFramer::append(const QByteArray &bytes) {
    m_pending += bytes;
}

bool RtuFramer::replyWhole() const {
    return m_replyLength >= 1 && m_pending.size() >= m_replyLength;
}

bool RtuFramer::exceptionWhole() const {
    return m_request.size() > qsizetype(kFunctionByte) && m_pending.size() == kExceptionLength &&
           byteAt(m_pending, 0) == byteAt(m_request, kStationByte) &&
           byteAt(m_pending, 1) == (byteAt(m_request, kFunctionByte) | kExceptionBit) &&
           checksumMatches(m_pending);
}

bool RtuFramer::isAddressChange() const {
    return m_request.size() == qsizetype(kRequestLength) && codec::isAddressChange(m_request);
}

// The echo comes from the station the request went to or from the new address it names.
bool RtuFramer::holdForLongerEcho() {
    if (!isAddressChange() || m_pending.isEmpty() || m_pending.size() >= qsizetype(kRequestLength))
        return false;
    const auto begins = [this](std::uint8_t station) {
        return addressChangeEcho(m_request, station).startsWith(m_pending);
    };
    if (!begins(byteAt(m_request, kStationByte)) && !begins(byteAt(m_request, kValueLowByte)))
        return false;
    m_replyLength = qsizetype(kRequestLength);
    return true;
}

QByteArray RtuFramer::takeAll() {
    m_inFrame = false;
    return std::exchange(m_pending, QByteArray());
}

void RtuFramer::reset() {
    m_pending.clear();
    m_inFrame = false;
    m_lastByteEnd = {};
}

} // namespace codec
