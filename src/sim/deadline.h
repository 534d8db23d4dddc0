#pragma once

#include "platform/steady_timer.h"

namespace sim {

// The virtual sensor keeps its line's times on the steady clock, and its silences and due
// replies are one-shot timers at a moment on it.
using Clock = platform::Clock;
using Deadline = platform::SteadyTimer;

} // namespace sim
