#include "cli/sensor_client.h"

#include <utility>

namespace cli {

SensorClient::SensorClient(seriallink::SerialComponent &comm, transactions::SharedState &state)
    : m_engine(state, *this, comm, *this) {
    QObject::connect(&comm, &seriallink::SerialComponent::OnComm, &comm,
                     [this] { m_engine.onComm(); });
}

void SensorClient::showReceived(const QString &text) {
    m_exchange.reply = QByteArray::fromHex(text.toLatin1());
}

void SensorClient::showOutcome(const transactions::Verdict &verdict) {
    m_exchange.verdict = verdict;
    m_exchange.reason = transactions::outcomeText(verdict);
    m_exchange.good = verdict.outcome == transactions::Outcome::Good;
    end();
}

void SensorClient::show(const QString &text, const QString &, seriallink::MessageIcon) {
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
