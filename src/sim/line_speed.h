#pragma once

#include <optional>

namespace sim {

// The output rate a terminal is set to, in baud, custom rates (14400) included; empty when it
// cannot be read.
std::optional<int> terminalRate(int fd);

} // namespace sim
