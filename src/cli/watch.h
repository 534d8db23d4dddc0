#pragma once

#include "cli/options.h"

namespace cli {

class Output;
class SensorClient;

// Cyclic polling at the window's precision (its timerfd timer), one row per poll; a tick that
// finds the last poll still waiting for its reply is passed over, so polls never stack. A
// row that cannot be written, or a port that is gone, ends it; so do --count and a signal.
// The summary goes to standard error.
int watchCommand(SensorClient &client, const Options &options, Output &out);

} // namespace cli
