#pragma once

// The two lists of the port settings: the port list holds the named ports, "COM1" first, so
// position p is port p + 1; the rate list holds these rates, in order.
namespace window {

inline constexpr const char *kRateEntries[] = {"4800", "9600", "14400", "19200"};

} // namespace window
