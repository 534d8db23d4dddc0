#include "transactions/modbus_tcp_framing.h"

#include <limits>

namespace transactions {

void ModbusTcpFraming::restart() {
    m_framer.reset();
    m_inFlight.reset();
    m_nextTransaction = 1;
    m_sent = 0;
}

QByteArray ModbusTcpFraming::requestAdu(const QByteArray &rtuFrame,
                                        std::optional<std::uint8_t> unit) {
    const std::uint16_t transaction = m_nextTransaction++;
    const std::uint8_t to = unit.value_or(rtuFrame.isEmpty() ? 0 : std::uint8_t(rtuFrame[0]));
    m_inFlight = codec::InFlight{transaction, to, m_sent};
    if (m_sent < std::numeric_limits<std::uint16_t>::max())
        ++m_sent;
    return codec::aduOfFrame(rtuFrame, transaction, to);
}

} // namespace transactions
