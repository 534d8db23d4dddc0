#pragma once

#include <cstdint>

namespace seriallink {

// The part of the window-level state that belongs to the serial link.
struct LinkState {
    std::int16_t CommNum = 0;  // port in use, 1 is "COM1"
    std::int16_t CommRate = 0; // baud rate in use
    // Polling may send. Kept by the window's port handlers: set by the port choice, saving and
    // the port's return, cleared by a read that finds the port closed; the engine only reads it.
    bool PortReady = false;
};

} // namespace seriallink
