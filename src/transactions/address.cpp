#include "transactions/transactions.h"

#include "transactions/conversions.h"
#include "transactions/messages.h"

#include <QLineEdit>
#include <QPlainTextEdit>

namespace transactions {

namespace {
// The address read goes to the broadcast-like station 250 with the vendor function 0x25.
constexpr Frame kAddressReadBody{0xFA, 0x25, 0x02, 0x00, 0x00, 0x01};
constexpr std::uint8_t kWriteRegisterFunction = 6;
constexpr std::uint8_t kAddressRegisterHigh = 0x0B;
constexpr double kHighestNewAddress = 35;
constexpr std::int16_t kAddressReplyLength = 6;
} // namespace

void Transactions::addressRead() {
    setReceiveBox({});
    m_state.CmdKind = kAddress;
    m_state.CmdText.clear();
    receiveReset();
    Frame frame = kAddressReadBody;
    checksumFill(frame);
    echo(frame);
    m_comm.setRThreshold(kAddressReplyLength);
    transmit(frame);
}

// The present and the new address as frame bytes, after the tests in their fixed order;
// empty (with the message shown) when a test refuses them.
std::optional<std::pair<std::uint8_t, std::uint8_t>> Transactions::addressChangeBytes() {
    if (!readsAsNumber(m_c.txtSetID[0]->text())) {
        m_messages.show(messages::kOldAddressFormat);
        return std::nullopt;
    }
    if (!readsAsNumber(m_c.txtSetID[1]->text())) {
        m_messages.show(messages::kNewAddressFormat);
        return std::nullopt;
    }
    m_state.CmdText.clear();
    const double present = *fieldValue(m_c.txtSetID[0]->text());
    const double target = *fieldValue(m_c.txtSetID[1]->text());
    if (present == 0 || target == 0) {
        m_messages.show(messages::kAddressZero);
        return std::nullopt;
    }
    if (target > kHighestNewAddress) {
        m_messages.show(messages::kAddressAbove35);
        return std::nullopt;
    }
    const auto presentByte = asByte(present);
    const auto targetByte = asByte(target);
    if (!presentByte || !targetByte) {
        // A present address beyond a byte or a negative new one cannot go into the frame.
        m_messages.show(messages::kAddressZero);
        return std::nullopt;
    }
    return std::pair{*presentByte, *targetByte};
}

void Transactions::addressChange() {
    const auto addresses = addressChangeBytes();
    if (!addresses)
        return;
    m_state.CmdKind = kAddress;
    setReceiveBox({});
    receiveReset();
    Frame frame{addresses->first, kWriteRegisterFunction, kAddressRegisterHigh, 0, 0,
                addresses->second};
    checksumFill(frame);
    m_state.ReplyLen = kAddressReplyLength;
    echo(frame);
    m_comm.setRThreshold(m_state.ReplyLen);
    transmit(frame);
}

} // namespace transactions
