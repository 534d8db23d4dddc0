#pragma once

namespace testsupport {

// Sets a terminal's rate as a custom speed (BOTHER), the way a serial library sets a rate that
// has no termios constant, such as 14400; false where that cannot be done.
bool setCustomRate(int fd, int rate);

} // namespace testsupport
