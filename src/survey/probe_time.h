#pragma once

#include <chrono>
#include <optional>

namespace survey {

// How long a probe of a scan (a one-register read) waits at this rate: 100 ms or the time
// asked for, and never less than the request and its reply take on the wire, the silence that
// ends the request, and a margin.
std::chrono::milliseconds probeTime(int baud, std::optional<int> askedMs = std::nullopt);

} // namespace survey
