#pragma once

#include "cli/options.h"

namespace cli {

class Output;
class SensorClient;

// read --stations (or --format influx): each station once, one after the other, a row each as
// watch writes them. Status 0 when every station answered, 1 when one did not (its reason on
// standard error), 3 when the port went away.
int readStationsCommand(SensorClient &client, const Options &options, const QString &port,
                        Output &out);

} // namespace cli
