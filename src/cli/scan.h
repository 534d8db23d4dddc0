#pragma once

#include "cli/options.h"

#include <chrono>

namespace seriallink {
class QtSerialComponent;
}

namespace cli {

class Output;
class SensorClient;

// How long a probe at this rate waits: what the wire needs for request and reply, the
// silence that ends the request, and a margin.
std::chrono::milliseconds probeTime(int baud);

// Looks for sensors at each rate of the options: the address read first (one sensor alone on
// the line answers it), then a one-register read at every station. The port's rate and the
// reply time are put back after (restoreBaud). A port that goes away stops the scan, which
// says what it did not probe.
int scanCommand(seriallink::QtSerialComponent &comm, SensorClient &client, int restoreBaud,
                const ScanOptions &options, Output &out);

} // namespace cli
