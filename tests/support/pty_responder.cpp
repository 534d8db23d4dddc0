/*
 * Cuts what arrives on the master side into requests and writes the answers back, driven by a
 * socket notifier and so only while an event loop runs.
 */
#include "pty_responder.h"

namespace testsupport {

namespace {
constexpr qsizetype kRequestBytes = 8;
}

PtyResponder::PtyResponder(PtyPair &pty, Answer answer)
    : m_pty(pty), m_answer(std::move(answer)), m_notifier(pty.masterFd(), QSocketNotifier::Read) {
    connect(&m_notifier, &QSocketNotifier::activated, this, &PtyResponder::onReadable);
}

void PtyResponder::onReadable() {
    m_pending += m_pty.takeReceived();
    // With 20 bytes pending, two requests are answered and 4 bytes wait for the next call.
    while (m_pending.size() >= kRequestBytes) {
        const QByteArray request = m_pending.left(kRequestBytes);
        m_pending.remove(0, kRequestBytes);
        ++m_requests;
        const QByteArray reply = m_answer(request);
        if (!reply.isEmpty() && m_pty.write(reply))
            ++m_replies;
    }
}

} // namespace testsupport
