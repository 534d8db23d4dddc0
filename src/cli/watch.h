#pragma once

#include "cli/options.h"

namespace cli {

class Output;
class SensorClient;

// Cyclic polling at the window's precision (its timerfd timer): each period polls every
// station once, one after the other, one row each; a tick that finds the last round still
// going is passed over and that round's period stretched, so polls never stack. A row that
// cannot be written, or a port that is gone, ends it; so do --count and a signal. The summary
// goes to standard error. port: the line's name, for the influx lines.
int watchCommand(SensorClient &client, const Options &options, const QString &port, Output &out);

} // namespace cli
