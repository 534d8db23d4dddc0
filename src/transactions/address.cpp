#include "transactions/transactions.h"

#include "transactions/conversions.h"
#include "transactions/messages.h"

namespace transactions {

namespace {
constexpr double kHighestNewAddress = 35;

codec::Frame addressReadFrame() {
    codec::Frame frame{codec::kAddressReadStation,
                       codec::kAddressReadFunction,
                       static_cast<std::uint8_t>(codec::kAddressReadRegister >> 8),
                       static_cast<std::uint8_t>(codec::kAddressReadRegister & 0xFF),
                       0,
                       1};
    codec::fillChecksum(frame);
    return frame;
}

codec::Frame addressChangeFrame(std::uint8_t present, std::uint8_t target) {
    codec::Frame frame{present,
                       codec::kWriteSingleRegister,
                       static_cast<std::uint8_t>(codec::kAddressRegister >> 8),
                       static_cast<std::uint8_t>(codec::kAddressRegister & 0xFF),
                       0,
                       target};
    codec::fillChecksum(frame);
    return frame;
}
} // namespace

void Transactions::addressRead() {
    m_display.showReceived({});
    m_commandText.clear();
    receiveReset();
    const codec::Frame frame = addressReadFrame();
    echo(frame);
    transmit(Request::of(RequestKind::AddressRead, frame));
}

// The present and the new address as frame bytes, after the tests in their fixed order;
// empty (with the message shown) when a test refuses them.
std::optional<std::pair<std::uint8_t, std::uint8_t>>
Transactions::addressChangeBytes(const AddressChangeFields &fields) {
    if (!readsAsNumber(fields.present)) {
        m_display.tell(messages::shown(messages::kOldAddressFormat));
        return std::nullopt;
    }
    if (!readsAsNumber(fields.target)) {
        m_display.tell(messages::shown(messages::kNewAddressFormat));
        return std::nullopt;
    }
    m_commandText.clear();
    const double present = *fieldValue(fields.present);
    const double target = *fieldValue(fields.target);
    if (present == 0 || target == 0) {
        m_display.tell(messages::shown(messages::kAddressZero));
        return std::nullopt;
    }
    if (target > kHighestNewAddress) {
        m_display.tell(messages::shown(messages::kAddressAbove35));
        return std::nullopt;
    }
    const auto presentByte = asByte(present);
    const auto targetByte = asByte(target);
    if (!presentByte || !targetByte) {
        // A present address beyond a byte or a negative new one cannot go into the frame.
        m_display.tell(messages::shown(messages::kAddressZero));
        return std::nullopt;
    }
    return std::pair{*presentByte, *targetByte};
}

void Transactions::addressChange(const AddressChangeFields &fields) {
    const auto addresses = addressChangeBytes(fields);
    if (!addresses)
        return;
    m_display.showReceived({});
    receiveReset();
    const codec::Frame frame = addressChangeFrame(addresses->first, addresses->second);
    echo(frame);
    transmit(Request::of(RequestKind::AddressChange, frame));
}

} // namespace transactions
