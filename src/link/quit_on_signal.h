#pragma once

#include <QObject>
#include <memory>

class QSocketNotifier;

namespace seriallink {

// Ends the event loop on SIGINT and SIGTERM. The handler only writes a byte to a pipe, which
// is safe in a signal handler; the loop reads it and quits, whatever it was doing.
class QuitOnSignal final : public QObject {
    Q_OBJECT
public:
    explicit QuitOnSignal(QObject *parent = nullptr);
    ~QuitOnSignal() override;

private:
    void onSignalled();

    std::unique_ptr<QSocketNotifier> m_notifier;
};

} // namespace seriallink
