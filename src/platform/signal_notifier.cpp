/*
 * Brings POSIX signals into the Qt event loop through a non-blocking pipe: onSignal() writes a
 * byte to the pipe entered for that number, the notifier wakes on the read end, and drain()
 * empties it and emits signalled(). The table from number to pipe is global, so a number leads to
 * one pipe at a time. QuitOnSignal uses this to quit the application.
 */
#include "platform/signal_notifier.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace platform {

namespace {
#ifdef Q_OS_UNIX
constexpr int kSignalNumbers = 65;
// For each signal number, the pipe it writes to plus one; 0 where nobody listens.
volatile std::sig_atomic_t g_writeEnds[kSignalNumbers] = {};

void onSignal(int number) {
    // write() may change errno, which the interrupted code may be about to read.
    const int saved = errno;
    const int fd = number > 0 && number < kSignalNumbers ? g_writeEnds[number] - 1 : -1;
    const char byte = 1;
    if (fd >= 0) [[maybe_unused]]
        const auto ignored = ::write(fd, &byte, 1);
    errno = saved;
}
#endif
} // namespace

SignalNotifier::SignalNotifier(std::initializer_list<int> signalNumbers, QObject *parent)
    : QObject(parent), m_signals(signalNumbers) {
#ifdef Q_OS_UNIX
    if (::pipe2(m_pipe, O_NONBLOCK | O_CLOEXEC) != 0)
        return;
    m_notifier = std::make_unique<QSocketNotifier>(m_pipe[0], QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &SignalNotifier::drain);
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int number : m_signals) {
        if (number <= 0 || number >= kSignalNumbers)
            continue;
        // Entered before the handler is installed, so that the first signal already finds its
        // pipe.
        g_writeEnds[number] = m_pipe[1] + 1;
        ::sigaction(number, &action, nullptr);
    }
#endif
}

SignalNotifier::~SignalNotifier() {
#ifdef Q_OS_UNIX
    for (const int number : m_signals) {
        if (number <= 0 || number >= kSignalNumbers)
            continue;
        // The default action returns before the entry is cleared and the pipe closed, so no later
        // signal leads to a closed descriptor.
        std::signal(number, SIG_DFL);
        g_writeEnds[number] = 0;
    }
    m_notifier.reset();
    for (int &fd : m_pipe) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
#endif
}

void SignalNotifier::drain() {
#ifdef Q_OS_UNIX
    // Signals that pile up before the loop runs are read together and give one signalled().
    char bytes[16];
    while (::read(m_pipe[0], bytes, sizeof bytes) > 0) {
    }
#endif
    Q_EMIT signalled();
}

QuitOnSignal::QuitOnSignal(QObject *parent)
    : QObject(parent),
#ifdef Q_OS_UNIX
      m_notifier({SIGINT, SIGTERM})
#else
      m_notifier({})
#endif
{
    connect(&m_notifier, &SignalNotifier::signalled, this, [] { QCoreApplication::quit(); });
}

} // namespace platform
