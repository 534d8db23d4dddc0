#pragma once

#include <QSerialPort>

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

} // namespace seriallink
