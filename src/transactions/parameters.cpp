#include "transactions/transactions.h"

#include "transactions/conversions.h"
#include "transactions/messages.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <cmath>

namespace transactions {

namespace {
constexpr std::uint8_t kWriteRegisterFunction = 6;
constexpr std::uint8_t kParameterRegisterHigh = 0x0A;
constexpr float kLargestValue = 65535.0f;
constexpr float kScaleFactorUnits = 10000.0f; // row 0 travels as value x 10000
constexpr float kRegisterSpan = 65536.0f;
} // namespace

// Reads register start + row + 1 with the operator's function code. Validates nothing: a
// field that does not convert leaves its byte 0.
void Transactions::parameterRead(int row) {
    m_state.CmdText.clear();
    m_state.ParamIndex = static_cast<std::int16_t>(row);
    auto frame = beginRegisterRead();
    if (!frame)
        return;
    if (auto start = readsAsNumber(m_c.txtStartID->text()))
        (*frame)[3] = asByte(std::floor(*start + row + 1)).value_or(0);
    (*frame)[5] = 1;
    sendRegisterRead(*frame, kParameterRead);
}

// The register value of a row's text, computed in single precision: range test, x 10000 for the
// scale factor, negative values shifted by 65536, rounded half to even. Empty when the text is
// refused.
std::optional<std::uint16_t> Transactions::parameterRegisterValue(int row) {
    const auto number = readsAsNumber(m_c.txtsetValue[static_cast<std::size_t>(row)]->text());
    if (!number)
        return std::nullopt;
    float v = static_cast<float>(*number);
    if (v > kLargestValue || v < -kLargestValue)
        return std::nullopt;
    if (row == 0)
        v = v * kScaleFactorUnits;
    if (v < 0)
        v = v + kRegisterSpan;
    const double n = roundHalfEven(v);
    if (n < 0 || n > kLargestValue)
        return std::nullopt;
    return static_cast<std::uint16_t>(n);
}

void Transactions::parameterWrite(int row) {
    const auto value = parameterRegisterValue(row);
    if (!value) {
        m_messages.show(messages::kValueWrong);
        return;
    }
    const auto station = fieldByte(m_c.txtStationID->text());
    if (!station) {
        m_messages.show(messages::kStationFormat);
        return;
    }
    m_state.CmdKind = kParameterWrite;
    m_state.CmdText.clear();
    setReceiveBox({});
    receiveReset();
    const Frame body{*station,
                     kWriteRegisterFunction,
                     kParameterRegisterHigh,
                     static_cast<std::uint8_t>(row + 1),
                     static_cast<std::uint8_t>(*value >> 8),
                     static_cast<std::uint8_t>(*value & 0xFF)};
    Frame frame = body;
    checksumFill(frame);
    // A write is answered by its 8-byte echo, but the threshold is 6: the receive event may
    // fire on the first 6 bytes and leave the rest to the next request's receive reset.
    // Harmless, since the reply of a write is only shown, never decoded.
    m_state.ReplyLen = 6;
    echo(frame);
    m_comm.setRThreshold(6);
    transmit(frame);
}

} // namespace transactions
