/*
 * Turns a text of rate, parity, data bits and stop bits into SerialSettings, and writes such a
 * text for a given rate. Each of the last three fields has a parser that yields empty on an
 * unknown value, and parseSettings() builds a result only when the whole text is good, so a caller
 * never gets half-filled settings.
 */
#include "link/serial_settings.h"

#include <QStringList>

namespace seriallink {

namespace {

std::optional<QSerialPort::Parity> parseParity(const QString &text) {
    const QString p = text.trimmed().toUpper();
    if (p == QStringLiteral("N"))
        return QSerialPort::NoParity;
    if (p == QStringLiteral("E"))
        return QSerialPort::EvenParity;
    if (p == QStringLiteral("O"))
        return QSerialPort::OddParity;
    if (p == QStringLiteral("M"))
        return QSerialPort::MarkParity;
    if (p == QStringLiteral("S"))
        return QSerialPort::SpaceParity;
    return std::nullopt;
}

std::optional<QSerialPort::DataBits> parseDataBits(const QString &text) {
    bool ok = false;
    const int bits = text.trimmed().toInt(&ok);
    if (!ok || bits < 5 || bits > 8)
        return std::nullopt;
    // QSerialPort's DataBits enumerators equal the bit counts 5 to 8, so the range check above is
    // what makes this cast valid.
    return static_cast<QSerialPort::DataBits>(bits);
}

std::optional<QSerialPort::StopBits> parseStopBits(const QString &text) {
    const QString s = text.trimmed();
    if (s == QStringLiteral("1"))
        return QSerialPort::OneStop;
    if (s == QStringLiteral("1.5"))
        return QSerialPort::OneAndHalfStop;
    if (s == QStringLiteral("2"))
        return QSerialPort::TwoStop;
    return std::nullopt;
}

} // namespace

std::optional<SerialSettings> parseSettings(const QString &text) {
    // Empty fields count as parts: "9600,,8,1" splits into four and fails on its parity, while
    // "9600,N,8" splits into three and fails on the count.
    const QStringList parts = text.split(u',');
    if (parts.size() != 4)
        return std::nullopt;
    bool ok = false;
    const qint32 rate = parts[0].trimmed().toInt(&ok);
    const auto parity = parseParity(parts[1]);
    const auto dataBits = parseDataBits(parts[2]);
    const auto stopBits = parseStopBits(parts[3]);
    if (!ok || rate <= 0 || !parity || !dataBits || !stopBits)
        return std::nullopt;
    return SerialSettings{rate, *parity, *dataBits, *stopBits};
}

QString settingsText(qint32 baudRate) {
    return QString::number(baudRate) + QStringLiteral(",N,8,1");
}

} // namespace seriallink
