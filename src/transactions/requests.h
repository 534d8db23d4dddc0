#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

// The requests the engine sends, in numbers: whoever asks has turned its own words (the
// window's field texts, a command's options) into these already.
namespace transactions {

// Who asked: results carry it, so that a listener paints or counts only its own requests.
enum class Requester { Operator, LineView };

// A register read: the data query, and each polling tick's. startAsGiven is the start as it
// was given before it was narrowed to the frame's byte: where a window places the values.
struct RegisterRead {
    std::uint8_t station = 0;
    std::uint8_t function = 0;
    std::uint8_t start = 0;
    std::uint8_t count = 0;
    double startAsGiven = 0;
};

// Parameter row 0 to 4 read as one register: reg, with the asker's function code.
struct ParameterRead {
    std::uint8_t station = 0;
    std::uint8_t function = 0;
    std::uint8_t reg = 0;
    int row = 0;
};

// Parameter row 0 to 4 written with its register value.
struct ParameterWrite {
    std::uint8_t station = 0;
    int row = 0;
    std::uint16_t value = 0;
};

// The sensor at present takes the address target.
struct AddressChange {
    std::uint8_t present = 0;
    std::uint8_t target = 0;
};

// What a polling tick sends: the query as its source gives it, and whether the source refused
// it (the tick then counts, and polling stops, the refusal told by the source).
struct Poll {
    RegisterRead query;
    bool refused = false;
};
// Asked at every polling tick; nothing when the tick is to pass with nothing done (the
// operator is reading a message a tick before brought).
using PollSource = std::function<std::optional<Poll>()>;

} // namespace transactions
