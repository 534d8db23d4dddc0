#pragma once

#include "platform/periodic_timer.h"

namespace transactions {

// The polling timer, Timer2.
using PeriodicTimer = platform::PeriodicTimer;

} // namespace transactions
