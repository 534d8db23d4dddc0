#pragma once

#include "sim/deadline.h"

#include <QByteArray>
#include <QHostAddress>
#include <QString>

namespace sim {

// One line on standard error: the wall-clock time of a moment on the line, to the
// microsecond, then the text. The time is the moment's own, not when the line is written, so
// that the log measures the line's timing.
void logAt(Clock::time_point when, const QByteArray &text);

// Bytes as the log shows them: upper-case hex pairs, a space between.
QByteArray hex(const QByteArray &bytes);

// HOST:PORT as a listening address is written, an IPv6 host in brackets.
QString hostAndPort(const QHostAddress &host, quint16 port);

} // namespace sim
