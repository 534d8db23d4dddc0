#pragma once

#include <QSerialPort>
#include <QString>
#include <optional>

namespace seriallink {

struct SerialSettings {
    qint32 baudRate = 9600;
    QSerialPort::Parity parity = QSerialPort::NoParity;
    QSerialPort::DataBits dataBits = QSerialPort::Data8;
    QSerialPort::StopBits stopBits = QSerialPort::OneStop;
    bool operator==(const SerialSettings &) const = default;
};

// Parses "9600,N,8,1"; empty when malformed or when the rate is not positive.
std::optional<SerialSettings> parseSettings(const QString &text);

// The settings text for a rate with no parity, 8 data bits and 1 stop bit.
QString settingsText(qint32 baudRate);

} // namespace seriallink
