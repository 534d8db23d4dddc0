#include "custom_rate.h"

// The kernel's own termios2 carries the rate as a number; it cannot share a file with the C
// library's termios.
#ifdef __linux__
#include <asm/termbits.h>
#include <sys/ioctl.h>
#endif

namespace testsupport {

bool setCustomRate([[maybe_unused]] int fd, [[maybe_unused]] int rate) {
#ifdef __linux__
    termios2 attributes{};
    if (::ioctl(fd, TCGETS2, &attributes) != 0)
        return false;
    attributes.c_cflag = (attributes.c_cflag & ~CBAUD) | BOTHER;
    attributes.c_ispeed = attributes.c_ospeed = speed_t(rate);
    return ::ioctl(fd, TCSETS2, &attributes) == 0;
#else
    return false;
#endif
}

} // namespace testsupport
