#pragma once

#include "cli/options.h"

namespace cli {

class Output;
class SensorClient;

// Cyclic polling at the window's precision (its timerfd timer), one row per poll; a tick that
// finds the last poll still waiting for its reply is passed over, so polls never stack. A
// port that is gone is opened again once a second, its polls meanwhile rows of "port lost",
// and polling goes on when it is back. A row that cannot be written ends it; so do --count
// and a signal, with status 3 when the port is still gone then. The summary goes to standard
// error.
int watchCommand(SensorClient &client, const Options &options, Output &out);

} // namespace cli
