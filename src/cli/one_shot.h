#pragma once

#include "cli/options.h"
#include "transactions/fields.h"

// The commands that run one exchange or two and end: read, get, set, address.
namespace cli {

class Output;
class SensorClient;

// The data query of a command: registers from 0 with function 3, as the window's defaults.
transactions::QueryFields query(const QString &station, int length);

int readCommand(SensorClient &client, const Options &options, Output &out);
int getCommand(SensorClient &client, const Options &options, Output &out);
// baud: the line's rate, which a broadcast waits by.
int setCommand(SensorClient &client, const Options &options, int baud, Output &out);
int addressCommand(SensorClient &client, const Options &options, Output &out);

} // namespace cli
