#include "cli/sensor_client.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace cli {

SensorClient::SensorClient(seriallink::SerialComponent &comm, seriallink::LinkState &state)
    : m_comm(comm), m_engine(state, comm) {
    connect(&m_engine, &transactions::Transactions::exchangeEnded, this,
            [this](const transactions::Result &result) { exchangeEnded(result); });
}

// The result of the exchange started here, or of a request that found the port closed (it
// belongs to no exchange).
bool SensorClient::endsTheExchange(const transactions::Result &result) const {
    return m_started && !m_ended &&
           (result.wasWaiting || result.request.kind == transactions::RequestKind::None);
}

void SensorClient::exchangeEnded(const transactions::Result &result) {
    if (!m_alongside.empty() && endedAlongside(result))
        return;
    // Bytes after their exchange ended, or a result that is not the end of the exchange started
    // here, belong to no command of ours; a scan still looks at them.
    if (result.verdict.outcome == transactions::Outcome::Late || !endsTheExchange(result)) {
        if (m_heardAfter)
            m_heardAfter(result);
        return;
    }
    describe(m_exchange, result);
    end();
}

// Into the client's result as it stands, so that a poll builds no new one.
void SensorClient::describe(ClientResult &client, const transactions::Result &result) const {
    client.result = result;
    // Only a failure is ever told: a good poll looks up no words, whatever the language.
    if (!result.good())
        client.reason = transactions::outcomeText(result.verdict);
    // The device and why it is not open, or that it went away.
    if (client.portGone() && !m_comm.failureDetail().isEmpty())
        client.reason += QStringLiteral(" (%1)").arg(m_comm.failureDetail());
}

// The end of an exchange started alongside others: known by its station, or, for a request
// that found the port closed, as the one being started.
bool SensorClient::endedAlongside(const transactions::Result &result) {
    if (result.verdict.outcome == transactions::Outcome::Late)
        return false;
    int station = 0;
    if (result.wasWaiting)
        station = result.request.station;
    else if (result.request.kind == transactions::RequestKind::None)
        station = m_startingAlongside;
    const auto ended = std::find_if(m_alongside.begin(), m_alongside.end(),
                                    [station](const Alongside &a) { return a.station == station; });
    if (!station || ended == m_alongside.end())
        return false;
    const auto done = std::move(ended->done);
    m_alongside.erase(ended);
    ClientResult client;
    describe(client, result);
    if (done)
        done(client);
    return true;
}

void SensorClient::startAlongside(int station, const Request &request,
                                  std::function<void(const ClientResult &)> done) {
    m_alongside.push_back({station, std::move(done)});
    m_startingAlongside = station;
    request(m_engine);
    m_startingAlongside = 0;
}

ClientResult SensorClient::refused(const QString &message) {
    ClientResult refusal;
    refusal.reason = message;
    refusal.refused = true;
    return refusal;
}

void SensorClient::end() {
    m_ended = true;
    if (m_waiting)
        m_waiting->quit();
    if (auto done = std::exchange(m_done, nullptr))
        done(m_exchange);
}

void SensorClient::start(const Request &request, std::function<void(const ClientResult &)> done) {
    // The last result's register storage is kept: the copy of the next one reuses it, so that
    // a poll allocates nothing for its values here.
    std::vector<std::uint16_t> registers = std::move(m_exchange.result.registers);
    registers.clear();
    m_exchange = {};
    m_exchange.result.registers = std::move(registers);
    m_ended = false;
    m_started = true;
    m_done = std::move(done);
    request(m_engine);
}

ClientResult SensorClient::send(const Request &request) {
    start(request, nullptr);
    ClientResult sent = m_exchange;
    sent.sent = !m_ended;
    return sent;
}

ClientResult SensorClient::run(const Request &request) {
    start(request, nullptr);
    // The engine's own reply time ends every exchange; the loop only waits for that.
    if (!m_ended) {
        QEventLoop loop;
        m_waiting = &loop;
        loop.exec();
        m_waiting = nullptr;
    }
    return m_exchange;
}

} // namespace cli
