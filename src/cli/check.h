#pragma once

#include "cli/options.h"

namespace cli {

class Output;
class SensorClient;

// rx4418k check --stations LIST: whether a line holds the stations it should, one query each,
// then a quick probe of every other station at the line's rate. One line a station: its lux
// and response time, "missing", or "two sensors may share station N" when its replies collide
// or fail their checksum while the others are clean; the stations that answer unasked; a
// verdict line. Status 0 when every station answers once, 1 when one is missing or doubled.
int checkCommand(SensorClient &client, const Options &options, int baud, Output &out);

} // namespace cli
