#pragma once

#include <chrono>

// SIGINT and SIGTERM end watch through its event loop, with its summary. A main thread held
// in a system call (a write into a pipe nobody reads, a disk that hangs) never gets back to
// the loop; the deadline then ends the process by the signal it got, its default action,
// once the bound has passed.
namespace cli {

class SignalDeadline {
public:
    // Takes SIGINT and SIGTERM after whoever handles them now, who still gets each one.
    explicit SignalDeadline(std::chrono::seconds bound);
    ~SignalDeadline();
    SignalDeadline(const SignalDeadline &) = delete;
    SignalDeadline &operator=(const SignalDeadline &) = delete;
};

} // namespace cli
