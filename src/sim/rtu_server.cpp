#include "sim/rtu_server.h"

#include <cstdio>
#include <ctime>

namespace sim {

namespace {
constexpr qsizetype kRequestBytes = 8;
constexpr int kBitsPerCharacter = 11;
constexpr std::chrono::microseconds kFastLineSilence{1750};
} // namespace

std::chrono::microseconds frameSilence(int baud) {
    if (baud > 19200)
        return kFastLineSilence;
    // 3.5 characters x 11 bits, in microseconds.
    return std::chrono::microseconds(3'500'000LL * kBitsPerCharacter / baud);
}

RtuServer::RtuServer(Line &line, SensorModel &model, const Faults &faults, int baud, bool log)
    : m_line(line), m_model(model), m_faults(faults), m_log(log), m_random(faults.seed) {
    m_silence.setSingleShot(true);
    m_silence.setTimerType(Qt::PreciseTimer);
    const auto silence = frameSilence(baud);
    m_silence.setInterval(std::chrono::ceil<std::chrono::milliseconds>(silence));
    connect(&m_line, &Line::received, this, &RtuServer::onReceived);
    connect(&m_silence, &QTimer::timeout, this, &RtuServer::onSilence);
}

void RtuServer::onReceived(const QByteArray &bytes) {
    m_pending += bytes;
    while (m_pending.size() >= kRequestBytes) {
        const QByteArray frame = m_pending.left(kRequestBytes);
        m_pending.remove(0, kRequestBytes);
        process(frame);
    }
    if (m_pending.isEmpty())
        m_silence.stop();
    else
        m_silence.start();
}

// A frame shorter than a request: it ends at the silence and is judged like any other (its
// checksum will not match a request's, so it goes unanswered).
void RtuServer::onSilence() {
    const QByteArray frame = m_pending;
    m_pending.clear();
    if (!frame.isEmpty())
        process(frame);
}

void RtuServer::process(const QByteArray &frame) {
    ++m_framesIn;
    logFrame("in ", frame);
    std::optional<QByteArray> reply = m_model.handle(frame);
    if (!reply || chance(m_faults.dropPercent))
        return;
    if (chance(m_faults.corruptPercent)) {
        std::uniform_int_distribution<qsizetype> index(0, reply->size() - 1);
        std::uniform_int_distribution<int> mask(1, 255);
        const qsizetype i = index(m_random);
        (*reply)[i] = char((*reply)[i] ^ mask(m_random));
    }
    if (m_faults.delay.count() == 0) {
        answer(*reply);
        return;
    }
    QTimer::singleShot(m_faults.delay, Qt::PreciseTimer, this,
                       [this, bytes = *reply] { answer(bytes); });
}

void RtuServer::answer(QByteArray reply) {
    logFrame("out", reply);
    m_line.write(reply);
}

bool RtuServer::chance(double percent) {
    if (percent <= 0)
        return false;
    std::uniform_real_distribution<double> roll(0, 100);
    return roll(m_random) < percent;
}

// Wall-clock time to the microsecond, so that the log also measures the line's timing.
void RtuServer::logFrame(const char *direction, const QByteArray &bytes) {
    if (!m_log)
        return;
    using namespace std::chrono;
    const auto now = system_clock::now();
    const auto micros = duration_cast<microseconds>(now.time_since_epoch()).count() % 1'000'000;
    const std::time_t seconds = system_clock::to_time_t(now);
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &seconds);
#else
    localtime_r(&seconds, &local);
#endif
    char time[16];
    std::strftime(time, sizeof time, "%H:%M:%S", &local);
    std::fprintf(stderr, "%s.%06lld %s %s\n", time, static_cast<long long>(micros), direction,
                 bytes.toHex(' ').toUpper().constData());
    std::fflush(stderr);
}

} // namespace sim
