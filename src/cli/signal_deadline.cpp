#include "cli/signal_deadline.h"

#include <QtGlobal>
#include <iterator>

#ifdef Q_OS_UNIX
#include <csignal>
#include <unistd.h>
#endif

namespace cli {

#ifdef Q_OS_UNIX
namespace {

constexpr int kTaken[] = {SIGINT, SIGTERM};
struct sigaction g_before[std::size(kTaken)]; // the handlers the deadline came after
volatile std::sig_atomic_t g_seconds = 0;     // 0 while no deadline is wanted
volatile std::sig_atomic_t g_signalled = 0;   // the signal that started the deadline

// Only what a signal handler may do: the handler before, then an alarm, once.
void onSignal(int number) {
    for (std::size_t i = 0; i < std::size(kTaken); ++i)
        if (kTaken[i] == number && g_before[i].sa_handler != SIG_DFL &&
            g_before[i].sa_handler != SIG_IGN)
            g_before[i].sa_handler(number);
    if (g_seconds > 0 && g_signalled == 0) {
        g_signalled = number;
        ::alarm(unsigned(g_seconds));
    }
}

// The bound has passed: the signal's own default action ends the process.
void onDeadline(int) {
    const int number = g_signalled;
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    ::sigaction(number, &byDefault, nullptr);
    ::raise(number);
}

} // namespace

SignalDeadline::SignalDeadline(std::chrono::seconds bound) {
    g_seconds = std::sig_atomic_t(bound.count());
    g_signalled = 0;
    struct sigaction deadline {};
    deadline.sa_handler = onDeadline;
    sigemptyset(&deadline.sa_mask);
    ::sigaction(SIGALRM, &deadline, nullptr);
    struct sigaction taken {};
    taken.sa_handler = onSignal;
    sigemptyset(&taken.sa_mask);
    taken.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(kTaken); ++i)
        ::sigaction(kTaken[i], &taken, &g_before[i]);
}

SignalDeadline::~SignalDeadline() {
    for (std::size_t i = 0; i < std::size(kTaken); ++i)
        ::sigaction(kTaken[i], &g_before[i], nullptr);
    ::alarm(0);
    g_seconds = 0;
    std::signal(SIGALRM, SIG_DFL);
}
#else
SignalDeadline::SignalDeadline(std::chrono::seconds) {}
SignalDeadline::~SignalDeadline() = default;
#endif

} // namespace cli
