#pragma once

#include "codec/line_timing.h"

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

// One character at these settings.
inline codec::CharacterFormat characterFormat(const SerialSettings &settings) {
    const int stopHalfBits = settings.stopBits == QSerialPort::TwoStop          ? 4
                             : settings.stopBits == QSerialPort::OneAndHalfStop ? 3
                                                                                : 2;
    return {settings.baudRate, int(settings.dataBits), settings.parity != QSerialPort::NoParity,
            stopHalfBits};
}

// How long one character really takes on the wire at these settings (10 bits for 8N1, 11 for
// 8E1 or 8N2): what a frame's own time on the wire is counted in.
inline std::chrono::nanoseconds wireCharacterTime(const SerialSettings &settings) {
    return codec::wireCharacterTime(characterFormat(settings));
}

// The character the line's silences are counted in, 11 bits whatever the format.
inline std::chrono::microseconds silenceCharacterTime(const SerialSettings &settings) {
    return codec::silenceCharacterTime(settings.baudRate);
}

} // namespace seriallink
