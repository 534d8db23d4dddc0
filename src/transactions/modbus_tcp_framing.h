#pragma once

#include "codec/mbap.h"

#include <QByteArray>
#include <cstdint>
#include <optional>

namespace transactions {

// The engine's side of one Modbus TCP connection: the transaction ids it hands out, counting
// up from 1 on each new connection, which of them were sent, and the stream of ADUs cut by
// their lengths. A connection carries one stream from its start to its end, so nothing here
// is dropped between requests: bytes of a reply that came late still end where its length
// says, and the reply after it is read whole.
class ModbusTcpFraming {
public:
    // The most requests one connection has in flight at once. A gateway that queues has one
    // serial line behind it: past a few, requests only wait longer in its queue, and more than
    // 16 would outrun the queues of most gateways that keep one.
    static constexpr int kMostInFlight = 16;

    // A new connection.
    void restart();
    // The ADU of the request's RTU frame, with the next transaction id, to `unit` or, without
    // one, to the frame's own station; lastSent() then tells what its reply is read against.
    QByteArray requestAdu(const QByteArray &rtuFrame, std::optional<std::uint8_t> unit);
    // The last request sent; empty before the first on this connection.
    const std::optional<codec::InFlight> &lastSent() const { return m_lastSent; }
    // An id some request on this connection went out with: a reply bearing it that no request
    // waits for any more is late; a reply bearing any other is foreign.
    bool sentBefore(std::uint16_t transaction) const;
    codec::AduFramer &framer() { return m_framer; }
    const codec::AduFramer &framer() const { return m_framer; }

private:
    codec::AduFramer m_framer;
    std::optional<codec::InFlight> m_lastSent;
    std::uint16_t m_nextTransaction = 1;
    std::uint16_t m_sent = 0; // requests sent on this connection, at most 65535
};

} // namespace transactions
