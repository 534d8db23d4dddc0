#pragma once

#include "codec/mbap.h"

#include <QByteArray>
#include <cstdint>
#include <optional>

namespace transactions {

// The engine's side of one Modbus TCP connection: the transaction ids it hands out, counting
// up from 1 on each new connection, the request in flight that replies are matched against,
// and the stream of ADUs cut by their lengths. A connection carries one stream from its start
// to its end, so nothing here is dropped between requests: bytes of a reply that came late
// still end where its length says, and the reply after it is read whole.
class ModbusTcpFraming {
public:
    // A new connection.
    void restart();
    // The ADU of the request's RTU frame, with the next transaction id, to `unit` or, without
    // one, to the frame's own station; from now on replies are read against it.
    QByteArray requestAdu(const QByteArray &rtuFrame, std::optional<std::uint8_t> unit);
    // The request replies are read against; empty before the first on this connection.
    const std::optional<codec::InFlight> &inFlight() const { return m_inFlight; }
    codec::AduFramer &framer() { return m_framer; }
    const codec::AduFramer &framer() const { return m_framer; }

private:
    codec::AduFramer m_framer;
    std::optional<codec::InFlight> m_inFlight;
    std::uint16_t m_nextTransaction = 1;
    std::uint16_t m_sent = 0; // requests sent on this connection, at most 65535
};

} // namespace transactions
