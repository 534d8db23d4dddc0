#pragma once

#include <QString>
#include <cstdint>

namespace seriallink {

// The device behind port number n. On Windows it is COMn. Elsewhere it is the device named
// by the environment variable RX4418K_COM<n> when that is set (RX4418K_COM3=/dev/ttyUSB0),
// otherwise /dev/ttyS<n-1>.
QString portDevice(std::int16_t port);

// The list entry text for port n: "COM1" for port 1.
QString portEntryText(std::int16_t port);

// The port list holds "COM1" to "COM16", in that order.
inline constexpr std::int16_t kPortEntries = 16;
// The rate list, in order.
inline constexpr const char *kRateEntries[] = {"4800", "9600", "14400", "19200"};

} // namespace seriallink
