#pragma once

#include <cstdint>

namespace seriallink {

// The part of the window-level state that belongs to the serial link.
struct LinkState {
    std::int16_t CommNum = 0;  // port in use, 1 is "COM1"
    std::int16_t CommRate = 0; // baud rate in use
    bool PortReady = false;    // set by the port choice and saving; cleared by a failed port check
};

} // namespace seriallink
