#pragma once

#include <QSerialPort>
#include <chrono>

namespace seriallink {

// How the line runs: the rate and the frame format, no parity, 8 data bits and 1 stop bit
// unless set otherwise.
struct SerialSettings {
    qint32 baudRate = 9600;
    QSerialPort::Parity parity = QSerialPort::NoParity;
    QSerialPort::DataBits dataBits = QSerialPort::Data8;
    QSerialPort::StopBits stopBits = QSerialPort::OneStop;
    bool operator==(const SerialSettings &) const = default;
};

// How long one character really takes on the wire at these settings: a start bit, the data
// bits, a parity bit where there is one and the stop bits (10 bits for 8N1, 11 for 8E1 or
// 8N2). Zero for a rate that is not positive.
inline std::chrono::nanoseconds wireCharacterTime(const SerialSettings &settings) {
    if (settings.baudRate <= 0)
        return {};
    // In half bits, for one and a half stop bits.
    const long long stopHalves = settings.stopBits == QSerialPort::TwoStop          ? 4
                                 : settings.stopBits == QSerialPort::OneAndHalfStop ? 3
                                                                                    : 2;
    const long long parityHalves = settings.parity == QSerialPort::NoParity ? 0 : 2;
    const long long halves = 2 + 2LL * settings.dataBits + parityHalves + stopHalves;
    return std::chrono::nanoseconds(halves * 1'000'000'000LL / (2LL * settings.baudRate));
}

} // namespace seriallink
