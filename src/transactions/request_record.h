#pragma once

#include "codec/frame.h"

#include <cstdint>

namespace transactions {

// Kinds of request; a reply is decoded by the kind of the last request sent. 4 is not
// assigned.
enum CmdKindCode : std::int16_t {
    kNoRequest = 0,
    kDataQuery = 1,
    kParameterRead = 2,
    kParameterWrite = 3,
    kAddress = 5,
};

// The request last handed to the port, captured as its frame goes out: what its reply is
// checked and decoded against, until the next request goes out.
struct RequestRecord {
    std::int16_t kind = kNoRequest;
    std::uint8_t station = 0;
    std::uint8_t function = 0;
    std::uint16_t reg = 0;
    std::uint16_t count = 0; // the register count of a read, the value of a write
    std::int16_t parameterRow = 0;
    // Where the values of a data-query reply start among the value boxes; follows the start
    // field while the reply is awaited, as the boxes always have.
    double startOffset = 0;
    std::int16_t replyLength = 0; // the length of its whole reply, its receive threshold
    // The station its reply comes from: the request's own, except for the address change,
    // which the sensor answers from the new address.
    std::uint8_t replyStation = 0;

    static RequestRecord of(const codec::Frame &frame, std::int16_t kind);
};

} // namespace transactions
