// The floor for a poll: one register read of station 1, done with nothing but the system's
// own calls (termios, write, poll, read), every 50 ms against a serial device, the instant
// virtual sensor's in the benchmark. No library, no event loop: what one poll costs at least.
//
//   c-poll-floor DEVICE SECONDS   CPU per poll over SECONDS after two of warm-up
//   c-poll-floor DEVICE -N        N polls, then exit: for an instruction count
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr unsigned char kRequest[] = {0x01, 0x03, 0x00, 0x00, 0x00, 0x01, 0x84, 0x0A};
constexpr int kReplyLength = 7;
constexpr long kPeriodNs = 50'000'000;

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

int openRaw(const char *device) {
    const int fd = open(device, O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return -1;
    termios settings{};
    if (tcgetattr(fd, &settings) != 0) {
        close(fd);
        return -1;
    }
    cfmakeraw(&settings);
    cfsetspeed(&settings, B9600);
    settings.c_cflag |= CLOCAL | CREAD;
    tcsetattr(fd, TCSANOW, &settings);
    return fd;
}

// One request out and its whole reply in, within a second; false when it did not come.
bool pollOnce(int fd) {
    if (write(fd, kRequest, sizeof kRequest) != ssize_t(sizeof kRequest))
        return false;
    unsigned char reply[64];
    int got = 0;
    while (got < kReplyLength) {
        pollfd readable{fd, POLLIN, 0};
        if (poll(&readable, 1, 1000) <= 0)
            return false;
        const ssize_t n = read(fd, reply + got, sizeof reply - std::size_t(got));
        if (n < 0 && errno != EAGAIN)
            return false;
        got += n > 0 ? int(n) : 0;
    }
    return true;
}

void nextPeriod(timespec &due) {
    due.tv_nsec += kPeriodNs;
    if (due.tv_nsec >= 1'000'000'000) {
        due.tv_nsec -= 1'000'000'000;
        ++due.tv_sec;
    }
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &due, nullptr) == EINTR) {
    }
}

} // namespace

int main(int argc, char *argv[]) {
    if (argc != 3 || std::strcmp(argv[1], "--help") == 0) {
        std::fprintf(stderr, "usage: c-poll-floor DEVICE SECONDS|-POLLS\n");
        return 2;
    }
    const long figure = std::strtol(argv[2], nullptr, 10);
    const bool counted = figure < 0;
    const long polls = counted ? -figure : (figure + 2) * 20;
    const long warmUp = counted ? 0 : 40;
    if (figure == 0) {
        std::fprintf(stderr, "c-poll-floor: SECONDS or -POLLS must not be 0\n");
        return 2;
    }
    const int fd = openRaw(argv[1]);
    if (fd < 0) {
        std::fprintf(stderr, "c-poll-floor: cannot open %s: %s\n", argv[1], std::strerror(errno));
        return 1;
    }
    timespec due{};
    clock_gettime(CLOCK_MONOTONIC, &due);
    double cpuStart = 0;
    for (long i = 0; i < polls; ++i) {
        if (i == warmUp)
            cpuStart = cpuSeconds();
        if (!pollOnce(fd)) {
            std::fprintf(stderr, "c-poll-floor: poll %ld had no reply\n", i);
            return 1;
        }
        nextPeriod(due);
    }
    if (!counted)
        std::printf("cpu per poll %.4f ms\n",
                    (cpuSeconds() - cpuStart) * 1000 / double(polls - warmUp));
    close(fd);
    return 0;
}
