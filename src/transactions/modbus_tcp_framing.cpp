#include "transactions/modbus_tcp_framing.h"

#include <limits>

namespace transactions {

void ModbusTcpFraming::restart() {
    m_framer.reset();
    m_lastSent.reset();
    m_nextTransaction = 1;
    m_sent = 0;
}

QByteArray ModbusTcpFraming::requestAdu(const QByteArray &rtuFrame,
                                        std::optional<std::uint8_t> unit) {
    const std::uint16_t transaction = m_nextTransaction++;
    const std::uint8_t to = unit.value_or(rtuFrame.isEmpty() ? 0 : std::uint8_t(rtuFrame[0]));
    m_lastSent = codec::InFlight{transaction, to, m_sent};
    if (m_sent < std::numeric_limits<std::uint16_t>::max())
        ++m_sent;
    return codec::aduOfFrame(rtuFrame, transaction, to);
}

bool ModbusTcpFraming::sentBefore(std::uint16_t transaction) const {
    if (!m_lastSent)
        return false;
    const auto behind = std::uint16_t(m_lastSent->transaction - transaction);
    return behind <= m_lastSent->sentBefore;
}

} // namespace transactions
