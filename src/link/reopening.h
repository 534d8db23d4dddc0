#pragma once

#include "link/serial_component.h"

#include <QTimer>
#include <chrono>
#include <functional>

namespace seriallink {

// Brings a line back by itself after its device went away (an adapter unplugged, a gateway
// that dropped the connection): while wanted() says so (a poll is running), the same device is
// opened again once a second (reopen(): its by-id name, the same gateway address) until it
// opens; the receive set-up follows, as after the port choice, and reopened() tells. An open
// port found at a retry (the operator chose another one meanwhile) ends the retrying.
class Reopening final : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kRetryTime{1000};

    Reopening(SerialComponent &comm, std::function<bool()> wanted, QObject *parent = nullptr);

    // The device went away and has not come back yet.
    bool lost() const { return m_lost; }
    // Why the last attempt failed (or why the device went away, before the first).
    QString failure() const { return m_comm.failureDetail(); }

Q_SIGNALS:
    void reopened();

private:
    void onDeviceLost();
    void retry();
    void onOpenSettled();
    void back();

    SerialComponent &m_comm;
    std::function<bool()> m_wanted;
    QTimer m_retry;
    bool m_lost = false;
};

} // namespace seriallink
