#pragma once

#include "link/link_state.h"

#include <cstdint>

namespace transactions {

// The state the handlers share: the link's port, rate and port-ready flag, and the kind and
// row of the last request and the count of component events. One object, owned by the
// session; the port handlers see only its link part.
struct SharedState : seriallink::LinkState {
    std::int16_t CmdKind = 0;    // kind of the last request started (request_record.h)
    std::int32_t ReplyCount = 0; // serial-component events counted
    std::int16_t ParamIndex = 0; // row of the parameter read requested last
};

} // namespace transactions
