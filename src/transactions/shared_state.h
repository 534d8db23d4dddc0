#pragma once

#include "link/link_state.h"

#include <QString>
#include <array>
#include <cstdint>

namespace transactions {

// Kinds of the last request sent; a reply is always decoded by the kind standing when it
// arrives. 4 is not assigned.
enum CmdKindCode : std::int16_t {
    kNoRequest = 0,
    kDataQuery = 1,
    kParameterRead = 2,
    kParameterWrite = 3,
    kAddress = 5,
};

// Every request is 8 bytes: station, function, register high/low, count or value high/low,
// checksum low, checksum high.
using Frame = std::array<std::uint8_t, 8>;

// The window-level variables the handlers share; all start at zero, false or empty.
struct SharedState : seriallink::LinkState {
    std::uint8_t HiByte = 0; // checksum's LOW-order byte, from the last checksum fill
    std::uint8_t LoByte = 0; // checksum's HIGH-order byte
    QString CmdText;         // echo text of the request being built
    std::int16_t CmdKind = kNoRequest;
    std::int16_t ReplyLen = 0;   // expected reply length, used for the receive threshold
    std::int32_t ReplyCount = 0; // serial-component events counted
    std::int16_t ParamIndex = 0; // row of the parameter read requested last
};

} // namespace transactions
