/*
 * Answers Modbus request frames from a small set of registers. handle sorts a frame by station:
 * the address read and broadcast have paths of their own, this sensor's address leads on to
 * answer, and the rest end in silence. An empty result means no reply, while an exception is a
 * reply with its own checksum. The station address is live state: a write to the address register
 * changes which frames get an answer from then on.
 */
#include "sim/sensor_model.h"

#include "codec/frame.h"

#include <algorithm>
#include <cmath>

namespace sim {

namespace {

constexpr std::uint8_t kIllegalFunction = 0x01;
constexpr std::uint8_t kIllegalAddress = 0x02;
constexpr std::uint8_t kIllegalValue = 0x03;
constexpr int kMaxReadCount = 125; // what one RTU reply can carry
constexpr std::uint8_t kHighestStation = 247;
// The illuminance follows the scale factor (in its register's units) and the offset, whose
// factory value means none.
constexpr double kScaleUnits = codec::kParameters[0].scale;
constexpr int kNoOffset = codec::kParameters[1].resetRegister;

QByteArray bytes(std::initializer_list<std::uint8_t> values) {
    QByteArray array;
    for (std::uint8_t v : values)
        array.append(char(v));
    return array;
}

// QByteArray holds plain char, which may be signed; without the cast a byte of 0x80 or more could
// widen to a negative number.
std::uint8_t at(const QByteArray &bytes, qsizetype i) {
    return std::uint8_t(bytes[i]);
}
// High byte first: 0x03 0xE8 is 1000.
std::uint16_t word(const QByteArray &bytes, qsizetype i) {
    return std::uint16_t(at(bytes, i) << 8 | at(bytes, i + 1));
}
void appendWord(QByteArray &bytes, std::uint16_t value) {
    bytes.append(char(value >> 8));
    bytes.append(char(value & 0xFF));
}

bool isRequest(const QByteArray &frame) {
    return frame.size() == qsizetype(codec::kRequestLength);
}

} // namespace

SensorModel::SensorModel(std::function<double()> rawLux, std::uint8_t address)
    : m_rawLux(std::move(rawLux)), m_address(address) {
    for (int reg = 0; reg < codec::kHoldingRegisters; ++reg)
        m_registers[std::size_t(reg)] = codec::holdingRegister(reg).resetRegister;
}

// Raw light of 200 with scale register 15000 and offset register 520 gives 200 x 1.5 + 20 = 320.
// The clamp comes before the narrowing to 16 bits, so a negative result reads 0 and one too large
// reads 65535 instead of wrapping.
std::uint16_t SensorModel::illuminance() const {
    const double lux =
        m_rawLux() * m_registers[1] / kScaleUnits + (int(m_registers[2]) - kNoOffset);
    return std::uint16_t(std::clamp(std::lround(lux), 0L, 65535L));
}

std::uint16_t SensorModel::holdingRegister(int index) const {
    return index == 0 ? illuminance() : m_registers[std::size_t(index)];
}

QByteArray SensorModel::exception(std::uint8_t function, std::uint8_t code) const {
    return codec::withChecksum(
        bytes({m_address, std::uint8_t(function | codec::kExceptionBit), code}));
}

// The quantity is judged before the address, as the application protocol orders it.
std::optional<QByteArray> SensorModel::readRegisters(std::uint16_t start,
                                                     std::uint16_t count) const {
    if (count < 1 || count > kMaxReadCount)
        return exception(codec::kReadHoldingRegisters, kIllegalValue);
    // The sum is an int, so a high start cannot wrap round and pass. With six registers, start 4
    // and count 2 fit, start 5 and count 2 do not.
    if (start + count > codec::kHoldingRegisters)
        return exception(codec::kReadHoldingRegisters, kIllegalAddress);
    QByteArray reply = bytes({m_address, codec::kReadHoldingRegisters, std::uint8_t(2 * count)});
    for (int r = start; r < start + count; ++r)
        appendWord(reply, holdingRegister(r));
    return codec::withChecksum(reply);
}

std::optional<QByteArray> SensorModel::writeRegister(const QByteArray &request, std::uint16_t reg,
                                                     std::uint16_t value) {
    // A parameter is written at one address and read back at another: 0x0A01 lands in holding
    // register 1.
    if (const auto row = codec::parameterRowWrittenAt(reg)) {
        m_registers[codec::kParameters[std::size_t(*row)].readRegister] = value;
        return request;
    }
    if (reg == codec::kAddressRegister) {
        if (value < 1 || value > kHighestStation)
            return exception(codec::kWriteSingleRegister, kIllegalValue);
        // Set before the reply is built, so the reply already carries the new station.
        m_address = std::uint8_t(value);
        return codec::withChecksum(
            bytes({m_address, codec::kWriteSingleRegister, 0x01, m_address}));
    }
    return exception(codec::kWriteSingleRegister, kIllegalAddress);
}

// A request for this station: the reply it gets.
std::optional<QByteArray> SensorModel::answer(const QByteArray &request) {
    // The function is judged before the length, so an unsupported one gets its exception whatever
    // the size of the frame.
    const std::uint8_t function = at(request, 1);
    if (function != codec::kReadHoldingRegisters && function != codec::kWriteSingleRegister)
        return exception(function, kIllegalFunction);
    if (!isRequest(request))
        return std::nullopt; // a frame of the wrong length for its function
    const std::uint16_t reg = word(request, 2), value = word(request, 4);
    if (function == codec::kReadHoldingRegisters)
        return readRegisters(reg, value);
    return writeRegister(request, reg, value);
}

std::optional<QByteArray> SensorModel::handle(const QByteArray &request) {
    // Four bytes are station, function and the two of the checksum; with fewer, the reads below
    // could run past the end.
    if (request.size() < 4 || !codec::checksumMatches(request))
        return std::nullopt;
    const std::uint8_t station = at(request, 0), function = at(request, 1);
    if (station == codec::kAddressReadStation) {
        if (!isRequest(request) || function != codec::kAddressReadFunction ||
            word(request, 2) != codec::kAddressReadRegister || word(request, 4) != 1)
            return std::nullopt;
        return codec::withChecksum(
            bytes({codec::kAddressReadStation, codec::kAddressReadFunction, 0x01, m_address}));
    }
    // The result of writeRegister is discarded, exceptions included. A broadcast write to the
    // address register moves this sensor too.
    if (station == codec::kBroadcastStation) {
        // Carried out, never answered; only writes make sense to everyone at once.
        if (function == codec::kWriteSingleRegister && isRequest(request))
            writeRegister(request, word(request, 2), word(request, 4));
        return std::nullopt;
    }
    if (station != m_address)
        return std::nullopt;
    return answer(request);
}

} // namespace sim
