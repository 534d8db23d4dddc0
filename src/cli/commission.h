#pragma once

#include "cli/options.h"

namespace cli {

class Output;
class SensorClient;
struct Line;

// rx4418k commission --stations 2-21 [--from N] [--auto]: new sensors, all arriving with the
// same number, numbered one by one as an installer connects each alone. It waits for a sensor
// (the address read, or a query at --from, about twice a second), gives it the next number of
// the list not already answered on the line, checks that it answers there and no longer at its
// old number, journals the change and prints the label's line; then waits for Enter, or with
// --auto for the sensor to be unplugged, and goes on with the next. Two sensors answering at
// once, a number already in use and a check that fails are refused with the reason and change
// nothing. Ctrl-C ends it with what was numbered.
int commissionCommand(SensorClient &client, const Options &options, const Line &line, Output &out);

} // namespace cli
