#pragma once

#include <QObject>
#include <memory>

class QSocketNotifier;

namespace sim {

// Asks for the summary on SIGUSR1. The handler only writes a byte to a pipe, which is safe in
// a signal handler; the event loop reads it and raises requested().
class SummaryRequest final : public QObject {
    Q_OBJECT
public:
    explicit SummaryRequest(QObject *parent = nullptr);
    ~SummaryRequest() override;

Q_SIGNALS:
    void requested();

private:
    void onSignalled();

    std::unique_ptr<QSocketNotifier> m_notifier;
};

} // namespace sim
