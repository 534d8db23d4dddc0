#pragma once

#include "link/serial_component.h"

#include <QList>
#include <chrono>
#include <optional>

namespace survey {

// How long a probe of a scan (a one-register read) waits at this rate: 100 ms or the time
// asked for, and never less than the request and its reply take on the wire, the silence that
// ends the request, and a margin.
std::chrono::milliseconds probeTime(int baud, std::optional<int> askedMs = std::nullopt);

// How a scan reaches the stations: along a serial line, whose rate it sets; through a gateway
// that passes the line's bytes through (RTU over TCP), whose line runs at the gateway's own
// rate; or through a Modbus TCP gateway, which also answers for a station that is silent.
enum class Reach { SerialLine, PassThrough, Gateway };
Reach reachOf(const seriallink::SerialComponent &carrier);

// The rates a scan tries, in turn: those asked (none: the line's own) along a serial line.
// Behind a gateway each further rate would only probe the same stations again, at the one rate
// its line runs at: the line's rate alone.
QList<int> scanRates(Reach reach, int lineRate, const QList<int> &asked);

// How long each probe of a scan waits: probeTime along a serial line. Behind a gateway a
// station that does not answer comes back as the gateway's exception 0B once its own wait is
// over: each probe waits the whole reply time (or the time asked), so that the 0B is the
// probe's own answer and not a late one cut into the next probe's.
std::chrono::milliseconds scanProbeTime(Reach reach, int baud,
                                        std::optional<int> askedMs = std::nullopt);
// The same for a look at one station that may be silent (check, commission): along a serial
// line no longer than the wire needs unless a time is asked for, as a silent station is
// expected there; behind a gateway the whole reply time, as for a scan.
std::chrono::milliseconds lookTime(Reach reach, int baud, std::optional<int> askedMs,
                                   int shortestMs);

} // namespace survey
