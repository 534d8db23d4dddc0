/*
 * Turns SIGUSR1 into a Qt signal: a process-wide pipe links the plain handler function, which has
 * no object to reach, with the notifier in the event loop.
 */
#include "sim/summary_request.h"

#include <QSocketNotifier>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace sim {

namespace {
int g_pipe[2] = {-1, -1};

#ifdef Q_OS_UNIX
void onSignal(int) {
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const auto ignored = ::write(g_pipe[1], &byte, 1);
    errno = saved;
}
#endif
} // namespace

SummaryRequest::SummaryRequest(QObject *parent) : QObject(parent) {
#ifdef Q_OS_UNIX
    // Non-blocking at both ends: a full pipe cannot hang the handler, and the draining loop ends
    // once the pipe is empty.
    if (::pipe2(g_pipe, O_NONBLOCK | O_CLOEXEC) != 0)
        return;
    m_notifier = std::make_unique<QSocketNotifier>(g_pipe[0], QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &SummaryRequest::onSignalled);
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGUSR1, &action, nullptr);
#endif
}

SummaryRequest::~SummaryRequest() {
#ifdef Q_OS_UNIX
    // The handler is removed first, so that a later signal does not write to a closed descriptor.
    std::signal(SIGUSR1, SIG_DFL);
    m_notifier.reset();
    for (int &fd : g_pipe) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
#endif
}

void SummaryRequest::onSignalled() {
#ifdef Q_OS_UNIX
    char drain[16];
    // Bytes that piled up are drained together and become one request.
    while (::read(g_pipe[0], drain, sizeof drain) > 0) {
    }
#endif
    Q_EMIT requested();
}

} // namespace sim
