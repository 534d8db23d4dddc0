#include "transactions/transactions.h"

#include "transactions/conversions.h"
#include "transactions/messages.h"

#include <cmath>

namespace transactions {

// Reads register start + row + 1 with the operator's function code. Validates nothing: a
// field that does not convert leaves its byte 0.
void Transactions::parameterRead(int row, const QueryFields &fields) {
    m_commandText.clear();
    auto frame = beginRegisterRead(fields);
    if (!frame)
        return;
    if (auto start = readsAsNumber(fields.start))
        (*frame)[codec::kRegisterLowByte] = asByte(std::floor(*start + row + 1)).value_or(0);
    (*frame)[codec::kValueLowByte] = 1;
    sendRegisterRead(*frame, RequestKind::ParameterRead, row);
}

void Transactions::parameterWrite(int row, const ParameterWriteFields &fields) {
    const auto value = parameterRegisterValue(row, fields.value);
    if (!value) {
        m_display.tell(messages::shown(messages::kValueWrong));
        return;
    }
    const auto station = fieldByte(fields.station);
    if (!station) {
        m_display.tell(messages::shown(messages::kStationFormat));
        return;
    }
    m_commandText.clear();
    m_display.showReceived({});
    receiveReset();
    const std::uint16_t reg = codec::kParameterRegisterBase + static_cast<std::uint16_t>(row + 1);
    codec::Frame frame{*station,
                       codec::kWriteSingleRegister,
                       static_cast<std::uint8_t>(reg >> 8),
                       static_cast<std::uint8_t>(reg & 0xFF),
                       static_cast<std::uint8_t>(*value >> 8),
                       static_cast<std::uint8_t>(*value & 0xFF)};
    codec::fillChecksum(frame);
    echo(frame);
    transmit(Request::of(RequestKind::ParameterWrite, frame, row));
}

} // namespace transactions
