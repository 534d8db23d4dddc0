#include "sim/line_speed.h"

#include <QtGlobal>

// The kernel's own termios2 carries the rate as a number; it cannot share a file with the C
// library's termios.
#ifdef Q_OS_LINUX
#include <asm/termbits.h>
#include <sys/ioctl.h>
#elif defined(Q_OS_UNIX)
#include <termios.h>
#endif

namespace sim {

std::optional<int> terminalRate([[maybe_unused]] int fd) {
#ifdef Q_OS_LINUX
    termios2 attributes{};
    if (::ioctl(fd, TCGETS2, &attributes) != 0)
        return std::nullopt;
    return int(attributes.c_ospeed);
#elif defined(Q_OS_UNIX)
    // Elsewhere the speed is the rate itself on most systems (the BSDs, macOS).
    termios attributes{};
    if (::tcgetattr(fd, &attributes) != 0)
        return std::nullopt;
    return int(cfgetospeed(&attributes));
#else
    return std::nullopt;
#endif
}

} // namespace sim
