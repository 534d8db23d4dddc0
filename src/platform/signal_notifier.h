#pragma once

#include <QObject>
#include <initializer_list>
#include <memory>
#include <vector>

class QSocketNotifier;

namespace platform {

// Turns POSIX signals into a Qt signal of the event loop. The handler only writes a byte to a
// pipe, which is safe in a signal handler; the loop reads it and raises signalled(), whatever
// it was doing. One notifier per signal number at a time; the default action comes back when
// it goes.
class SignalNotifier final : public QObject {
    Q_OBJECT
public:
    explicit SignalNotifier(std::initializer_list<int> signalNumbers, QObject *parent = nullptr);
    ~SignalNotifier() override;

Q_SIGNALS:
    void signalled();

private:
    void drain();

    std::vector<int> m_signals;
    int m_pipe[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> m_notifier;
};

// Ends the event loop on SIGINT and SIGTERM.
class QuitOnSignal final : public QObject {
    Q_OBJECT
public:
    explicit QuitOnSignal(QObject *parent = nullptr);

private:
    SignalNotifier m_notifier;
};

} // namespace platform
