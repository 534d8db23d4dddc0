#pragma once

#include "link/link_state.h"
#include "link/serial_component.h"
#include "transactions/transactions.h"

#include <QEventLoop>
#include <QString>
#include <functional>
#include <utility>

namespace cli {

// How one request to the sensor ended: the engine's result as it is, or the refusal of a
// field before anything was sent.
struct Exchange {
    transactions::Result result;
    QString reason;       // the outcome in words, or the refusal
    bool refused = false; // a field was refused before anything was sent
    bool sent = false;    // handed to the port (for a write no sensor answers)

    bool good() const { return !refused && (sent || result.good()); }
    // The request found the port closed, or the device went away: nothing more will get through.
    bool portGone() const {
        return result.verdict.outcome == transactions::Outcome::PortNotOpen ||
               result.verdict.outcome == transactions::Outcome::PortLost;
    }
    // The first register a good read returned (the lux of a data query, a parameter's value).
    std::uint16_t firstRegister() const {
        return result.registers.empty() ? 0 : result.registers.front();
    }
};

// The window's engine without a window: each request runs the very handler the window's
// button runs, with the same frames, checks and conversions, and comes back with its result
// when its exchange has ended (good, failed, or after the reply time). Event-driven: the wait
// is the event loop, not a blocking read.
class SensorClient final : public transactions::Display {
public:
    SensorClient(seriallink::SerialComponent &comm, seriallink::LinkState &state);

    using Request = std::function<void(transactions::Transactions &)>;
    // Runs the request and waits in the event loop until its exchange has ended.
    Exchange run(const Request &request);
    // Starts the request; done is called once its exchange has ended. One at a time.
    void start(const Request &request, std::function<void(const Exchange &)> done);
    // Hands the request to the port and comes back at once, good when it went out: for a write
    // to every sensor (station 0), which none answers.
    Exchange send(const Request &request);
    bool busy() const { return m_started && !m_ended; }
    // What the engine reports that ends no exchange of this client: bytes judged after their
    // exchange had ended (a late reply), or a frame it heard while one waited that was not
    // its reply. A scan counts a late reply for the station it names.
    void setHeardAfter(std::function<void(const transactions::Result &)> heard) {
        m_heardAfter = std::move(heard);
    }
    transactions::Transactions &engine() { return m_engine; }
    seriallink::SerialComponent &line() { return m_comm; }

    // transactions::Display: only the end of each exchange matters here.
    void showReceived(const QString &) override {}
    void showCommand(const QString &) override {}
    bool showsFrameText() const override { return false; }
    void raiseLamp(transactions::Lamp) override {}
    void showLineEventCount(std::int32_t) override {}
    void showPollCount(long long) override {}
    void showDataLength(const QString &) override {}
    void exchangeEnded(const transactions::Result &result) override;
    // A refusal ends the exchange before it starts. The message that follows a closed port's
    // verdict adds nothing to it.
    void tell(const QString &message) override;
    bool telling() const override { return false; }

private:
    void end();
    bool endsTheExchange(const transactions::Result &result) const;

    seriallink::SerialComponent &m_comm;
    transactions::Transactions m_engine;
    Exchange m_exchange;
    bool m_ended = false;
    bool m_started = false;
    std::function<void(const Exchange &)> m_done;
    std::function<void(const transactions::Result &)> m_heardAfter;
    QEventLoop *m_waiting = nullptr;
};

} // namespace cli
