#pragma once

#include "forms/readings.h"
#include "link/link_state.h"
#include "link/serial_component.h"
#include "transactions/transactions.h"

#include <QEventLoop>
#include <QString>
#include <functional>
#include <utility>
#include <vector>

namespace cli {

// How one request to the sensor ended: the engine's result as it is, or the refusal of a
// field before anything was sent.
struct ClientResult {
    transactions::Result result;
    QString reason;       // why it failed in words, or the refusal; empty when good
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
// button runs, with the same frames and checks, and comes back with its result when its
// exchange has ended (good, failed, or after the reply time). Event-driven: the wait is the
// event loop, not a blocking read. It listens to the ends of exchanges only: nobody here reads
// the bytes as text, and none is made.
class SensorClient final : public QObject {
    Q_OBJECT
public:
    SensorClient(seriallink::SerialComponent &comm, seriallink::LinkState &state);

    using Request = std::function<void(transactions::Transactions &)>;
    // Runs the request and waits in the event loop until its exchange has ended.
    ClientResult run(const Request &request);
    // Starts the request; done is called once its exchange has ended. One at a time.
    void start(const Request &request, std::function<void(const ClientResult &)> done);
    // Hands the request to the port and comes back at once, good when it went out: for a write
    // to every sensor (station 0), which none answers.
    ClientResult send(const Request &request);
    bool busy() const { return m_started && !m_ended; }
    // Starts the request, to `station`, beside those still in flight, where the engine may hold
    // several (its inFlightLimit()); done is called once its exchange has ended. Each request in
    // flight so is to a station of its own, by which its result is known.
    void startAlongside(int station, const Request &request,
                        std::function<void(const ClientResult &)> done);
    // What the engine reports that ends no exchange of this client: bytes judged after their
    // exchange had ended (a late reply), or a frame it heard while one waited that was not
    // its reply. A scan counts a late reply for the station it names.
    void setHeardAfter(std::function<void(const transactions::Result &)> heard) {
        m_heardAfter = std::move(heard);
    }
    // A request refused before it was made (a value no register holds): the refusal's words.
    static ClientResult refused(const QString &message);
    transactions::Transactions &engine() { return m_engine; }
    seriallink::SerialComponent &line() { return m_comm; }

private:
    void exchangeEnded(const transactions::Result &result);
    void end();
    bool endsTheExchange(const transactions::Result &result) const;
    bool endedAlongside(const transactions::Result &result);
    void describe(ClientResult &client, const transactions::Result &result) const;

    seriallink::SerialComponent &m_comm;
    transactions::Transactions m_engine;
    ClientResult m_exchange;
    bool m_ended = false;
    bool m_started = false;
    std::function<void(const ClientResult &)> m_done;
    std::function<void(const transactions::Result &)> m_heardAfter;
    QEventLoop *m_waiting = nullptr;
    struct Alongside {
        int station;
        std::function<void(const ClientResult &)> done;
    };
    std::vector<Alongside> m_alongside; // started so, their exchanges not ended yet
    int m_startingAlongside = 0;        // the station of the one being started
};

// The request a reading of texts gives, run by run; or its refusal, with nothing sent.
template <class Request, class Run>
ClientResult runOrRefuse(const forms::Reading<Request> &reading, Run run) {
    if (const auto *refusal = std::get_if<forms::Refusal>(&reading))
        return SensorClient::refused(refusal->message);
    return run(std::get<Request>(reading));
}

} // namespace cli
