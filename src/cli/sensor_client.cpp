#include "cli/sensor_client.h"

#include "transactions/reply_decoding.h"

#include <utility>

namespace cli {

SensorClient::SensorClient(seriallink::SerialComponent &comm, seriallink::LinkState &state)
    : m_engine(state, *this, comm) {}

void SensorClient::exchangeEnded(const transactions::Result &result) {
    m_exchange.verdict = result.verdict;
    m_exchange.reason = transactions::outcomeText(result.verdict);
    m_exchange.good = result.good();
    m_exchange.reply = result.reply;
    m_exchange.registers = result.registers;
    for (std::size_t i = 0; i < result.registers.size(); ++i)
        m_exchange.values[int(i)] = QString::number(result.registers[i]);
    const int row = result.request.parameterRow;
    if (result.request.kind == transactions::RequestKind::ParameterRead &&
        !result.registers.empty())
        m_exchange.parameters[row] = transactions::parameterText(row, result.registers.front());
    if (result.address)
        m_exchange.address = QString::number(*result.address);
    end();
}

void SensorClient::tell(const QString &text) {
    m_exchange.reason = text;
    m_exchange.refused = true;
    end();
}

void SensorClient::end() {
    m_ended = true;
    if (m_waiting)
        m_waiting->quit();
    if (auto done = std::exchange(m_done, nullptr))
        done(m_exchange);
}

void SensorClient::start(const Request &request, std::function<void(const Exchange &)> done) {
    m_exchange = {};
    m_ended = false;
    m_started = true;
    m_done = std::move(done);
    request(m_engine);
}

Exchange SensorClient::run(const Request &request) {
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
