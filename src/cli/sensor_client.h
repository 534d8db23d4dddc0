#pragma once

#include "link/operator_messages.h"
#include "link/serial_component.h"
#include "transactions/transactions.h"

#include <QByteArray>
#include <QEventLoop>
#include <QMap>
#include <QString>
#include <functional>

namespace cli {

// How one exchange with the sensor ended, with what the engine showed for it.
struct Exchange {
    bool good = false;
    transactions::Verdict verdict; // how it ended, when something was sent
    QString reason;                // the outcome, or the refusal of a field
    bool refused = false;          // a field was refused before anything was sent
    QByteArray reply;              // the bytes received
    QMap<int, QString> values;     // value boxes by position
    QMap<int, QString> parameters; // parameter boxes by row
    QString address;

    // The request found the port closed, or the device went away: nothing more will get through.
    bool portGone() const {
        return verdict.outcome == transactions::Outcome::PortNotOpen ||
               verdict.outcome == transactions::Outcome::PortLost;
    }
};

// The window's engine without a window: each request runs the very handler the window's
// button runs, with the same frames, checks and conversions, and comes back when its
// exchange has ended (good, failed, or after the reply time). Event-driven: the wait is the
// event loop, not a blocking read.
class SensorClient final : public transactions::Display, public seriallink::OperatorMessages {
public:
    SensorClient(seriallink::SerialComponent &comm, transactions::SharedState &state);

    using Request = std::function<void(transactions::Transactions &)>;
    // Runs the request and waits in the event loop until its exchange has ended.
    Exchange run(const Request &request);
    // Starts the request; done is called once its exchange has ended. One at a time.
    void start(const Request &request, std::function<void(const Exchange &)> done);
    // Hands the request to the port and comes back at once, good when it went out: for a write
    // to every sensor (station 0), which none answers.
    Exchange send(const Request &request);
    bool busy() const { return m_started && !m_ended; }
    transactions::Transactions &engine() { return m_engine; }

    // transactions::Display
    void showReceived(const QString &text) override;
    void showCommand(const QString &) override {}
    void raiseLamp(transactions::Lamp) override {}
    void showValue(int box, const QString &text) override { m_exchange.values[box] = text; }
    void setStale(transactions::Box, int, bool) override {}
    void showParameter(int row, const QString &text) override { m_exchange.parameters[row] = text; }
    void showAddress(const QString &text) override { m_exchange.address = text; }
    void showReplyCount(const QString &) override {}
    void showPollCount(const QString &) override {}
    void showDataLength(const QString &) override {}
    void showOutcome(const transactions::Verdict &verdict) override;
    // seriallink::OperatorMessages: a refusal ends the exchange before it starts. The message
    // that follows a closed port's verdict adds nothing to it.
    void show(const QString &text, const QString &title, seriallink::MessageIcon icon) override;
    bool isShowing() const override { return false; }

private:
    void end();

    seriallink::SerialComponent &m_comm;
    transactions::Transactions m_engine;
    Exchange m_exchange;
    bool m_ended = false;
    bool m_started = false;
    std::function<void(const Exchange &)> m_done;
    QEventLoop *m_waiting = nullptr;
};

} // namespace cli
