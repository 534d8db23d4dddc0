#pragma once

#include "pty_pair.h"

#include <QObject>
#include <QSocketNotifier>
#include <functional>

namespace testsupport {

// Plays a prompt device on the master side of a pty: every complete 8-byte request is
// answered at once with what answer() returns (nothing when it returns an empty array).
class PtyResponder : public QObject {
    Q_OBJECT
public:
    using Answer = std::function<QByteArray(const QByteArray &request)>;
    PtyResponder(PtyPair &pty, Answer answer);

    int requests() const { return m_requests; }
    int replies() const { return m_replies; }

private:
    void onReadable();

    PtyPair &m_pty;
    Answer m_answer;
    QSocketNotifier m_notifier;
    QByteArray m_pending;
    int m_requests = 0;
    int m_replies = 0;
};

} // namespace testsupport
