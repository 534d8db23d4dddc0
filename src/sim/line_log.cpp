/*
 * Formats what the log shows: moments on the line, bytes and listening addresses. logAt writes
 * straight to standard error, while hex and hostAndPort only build text for their callers.
 */
#include "sim/line_log.h"

#include <cstdio>
#include <ctime>

namespace sim {

void logAt(Clock::time_point when, const QByteArray &text) {
    using namespace std::chrono;
    // Clock and system_clock need not share an epoch, so the moment's age is taken off the present
    // wall time: 3 ms old at 12:00:00.001 is logged as 11:59:59.998.
    const auto wall =
        system_clock::now() - duration_cast<system_clock::duration>(Clock::now() - when);
    const auto micros = duration_cast<microseconds>(wall.time_since_epoch()).count() % 1'000'000;
    const std::time_t seconds = system_clock::to_time_t(wall);
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &seconds);
#else
    localtime_r(&seconds, &local);
#endif
    char time[16];
    std::strftime(time, sizeof time, "%H:%M:%S", &local);
    std::fprintf(stderr, "%s.%06lld %s\n", time, static_cast<long long>(micros), text.constData());
    std::fflush(stderr);
}

QByteArray hex(const QByteArray &bytes) {
    return bytes.toHex(' ').toUpper();
}

QString hostAndPort(const QHostAddress &host, quint16 port) {
    const QString name = host.protocol() == QAbstractSocket::IPv6Protocol
                             ? u'[' + host.toString() + u']'
                             : host.toString();
    return name + u':' + QString::number(port);
}

} // namespace sim
