#pragma once

#include "cli/options.h"
#include "transactions/requests.h"

// The commands that run one exchange or two and end: read, get, set, address.
namespace cli {

class Output;
class SensorClient;
struct Line;

// The data query of a command: count registers from 0 with function 3, as the window's
// defaults.
transactions::RegisterRead registersFromZero(int station, int count);
struct ClientResult;
// The lux of one station: a one-register data query, waited for in the event loop.
ClientResult readLux(SensorClient &client, int station);

int readCommand(SensorClient &client, const Options &options, Output &out);
int getCommand(SensorClient &client, const Options &options, Output &out);
// line: the port the change is journalled with; its rate is what a broadcast waits by.
int setCommand(SensorClient &client, const Options &options, const Line &line, Output &out);
int addressCommand(SensorClient &client, const Options &options, const Line &line, Output &out);

} // namespace cli
