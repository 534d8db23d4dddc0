#pragma once

#include "cli/options.h"
#include "survey/probe_time.h"

#include <chrono>
#include <optional>

namespace seriallink {
class SerialComponent;
}
namespace transactions {
class Transactions;
}

namespace cli {

class Output;
class SensorClient;

using survey::probeTime;

// While it lives, a probe's time bounds the first byte of its reply, from when the probe has
// left the wire: a slow sensor whose reply has begun within it is waited for, and found.
class FirstByteBound {
public:
    explicit FirstByteBound(transactions::Transactions &engine);
    ~FirstByteBound();
    FirstByteBound(const FirstByteBound &) = delete;
    FirstByteBound &operator=(const FirstByteBound &) = delete;

private:
    transactions::Transactions &m_engine;
};

// Looks for sensors at each rate of the options: a one-register read at every station, with
// the line quiet for four characters between them; a reply that comes late still counts for
// the station it names. Then the address read (one sensor alone on the line answers it, and
// is read at its address when it was not found already), and the line left quiet long enough
// for standard slaves that misread it. The port's rate and the reply time are put back after
// (restoreBaud). A port that goes away stops the scan, which says what it did not probe.
int scanCommand(seriallink::SerialComponent &comm, SensorClient &client, int restoreBaud,
                const ScanOptions &options, Output &out);

} // namespace cli
