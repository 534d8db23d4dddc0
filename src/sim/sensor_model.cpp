#include "sim/sensor_model.h"

#include "codec/crc16.h"

#include <algorithm>
#include <cmath>
#include <span>

namespace sim {

namespace {

constexpr std::uint8_t kReadHolding = 0x03;
constexpr std::uint8_t kWriteSingle = 0x06;
constexpr std::uint8_t kIllegalFunction = 0x01;
constexpr std::uint8_t kIllegalAddress = 0x02;
constexpr std::uint8_t kIllegalValue = 0x03;
constexpr std::uint16_t kParameterBase = 0x0A00;
constexpr std::uint16_t kAddressRegister = 0x0B00;
constexpr std::uint16_t kAddressReadRegister = 0x0200;
constexpr int kRegisters = 6;
constexpr int kMaxReadCount = 7;
constexpr qsizetype kRequestBytes = 8;

QByteArray bytes(std::initializer_list<std::uint8_t> values) {
    QByteArray array;
    for (std::uint8_t v : values)
        array.append(char(v));
    return array;
}

std::uint8_t at(const QByteArray &bytes, qsizetype i) {
    return std::uint8_t(bytes[i]);
}
std::uint16_t word(const QByteArray &bytes, qsizetype i) {
    return std::uint16_t(at(bytes, i) << 8 | at(bytes, i + 1));
}
void appendWord(QByteArray &bytes, std::uint16_t value) {
    bytes.append(char(value >> 8));
    bytes.append(char(value & 0xFF));
}

codec::CrcBytes crcOf(const QByteArray &bytes, qsizetype length) {
    const auto *data = reinterpret_cast<const std::uint8_t *>(bytes.constData());
    return codec::Crc16(std::span(data, std::size_t(bytes.size())), std::int16_t(length - 1));
}

} // namespace

QByteArray withCrc(QByteArray body) {
    const codec::CrcBytes crc = crcOf(body, body.size());
    body.append(char(crc.HiByte));
    body.append(char(crc.LoByte));
    return body;
}

bool crcMatches(const QByteArray &frame) {
    if (frame.size() < 3)
        return false;
    const codec::CrcBytes crc = crcOf(frame, frame.size() - 2);
    return at(frame, frame.size() - 2) == crc.HiByte && at(frame, frame.size() - 1) == crc.LoByte;
}

SensorModel::SensorModel(std::function<double()> rawLux, std::uint8_t address)
    : m_rawLux(std::move(rawLux)), m_address(address) {}

std::uint16_t SensorModel::illuminance() const {
    const double lux = m_rawLux() * m_registers[1] / 10000.0 + (int(m_registers[2]) - 500);
    return std::uint16_t(std::clamp(std::lround(lux), 0L, 65535L));
}

std::uint16_t SensorModel::holdingRegister(int index) const {
    return index == 0 ? illuminance() : m_registers[std::size_t(index)];
}

QByteArray SensorModel::exception(std::uint8_t function, std::uint8_t code) const {
    return withCrc(bytes({m_address, std::uint8_t(function | 0x80), code}));
}

std::optional<QByteArray> SensorModel::readRegisters(std::uint16_t start,
                                                     std::uint16_t count) const {
    if (count < 1 || count > kMaxReadCount || start + count > kRegisters)
        return exception(kReadHolding, kIllegalAddress);
    QByteArray reply = bytes({m_address, kReadHolding, std::uint8_t(2 * count)});
    for (int r = start; r < start + count; ++r)
        appendWord(reply, holdingRegister(r));
    return withCrc(reply);
}

std::optional<QByteArray> SensorModel::writeRegister(const QByteArray &request, std::uint16_t reg,
                                                     std::uint16_t value) {
    if (reg > kParameterBase && reg <= kParameterBase + kRegisters - 1) {
        m_registers[reg - kParameterBase] = value;
        return request;
    }
    if (reg == kAddressRegister) {
        if (value < 1 || value > 247)
            return exception(kWriteSingle, kIllegalValue);
        m_address = std::uint8_t(value);
        return withCrc(bytes({m_address, kWriteSingle, 0x01, m_address}));
    }
    return exception(kWriteSingle, kIllegalAddress);
}

std::optional<QByteArray> SensorModel::handle(const QByteArray &request) {
    if (request.size() != kRequestBytes || !crcMatches(request))
        return std::nullopt;
    const std::uint8_t station = at(request, 0), function = at(request, 1);
    const std::uint16_t reg = word(request, 2), value = word(request, 4);
    if (station == kAddressReadStation) {
        if (function != kAddressReadFunction || reg != kAddressReadRegister || value != 1)
            return std::nullopt;
        return withCrc(bytes({kAddressReadStation, kAddressReadFunction, 0x01, m_address}));
    }
    if (station != m_address)
        return std::nullopt;
    switch (function) {
    case kReadHolding:
        return readRegisters(reg, value);
    case kWriteSingle:
        return writeRegister(request, reg, value);
    default:
        return exception(function, kIllegalFunction);
    }
}

} // namespace sim
