#pragma once

#include "sim/deadline.h"

#include <QByteArray>

namespace sim {

// One line on standard error: the wall-clock time of a moment on the line, to the
// microsecond, then the text. The time is the moment's own, not when the line is written, so
// that the log measures the line's timing.
void logAt(Clock::time_point when, const QByteArray &text);

} // namespace sim
