/*
 * Plays a serial port in memory, so that tests can script its failures and inspect what was asked
 * of it. Operations are logged before their outcome is decided, which leaves refused calls visible
 * in the log too. Port, settings, open flag and sent bytes change only when an operation succeeds,
 * while deliver() and loseDevice() emit the device's signals directly.
 */
#include "fake_serial_component.h"

#include "codec/hex_text.h"
#include "link/serial_settings.h"

#include <span>

namespace testsupport {

namespace {
QString hex(const QByteArray &bytes) {
    return codec::echoText(std::span(reinterpret_cast<const std::uint8_t *>(bytes.constData()),
                                     static_cast<std::size_t>(bytes.size())))
        .trimmed();
}

// Even parity at 9600 baud with 8 data bits and one stop bit gives "9600,E,8,1". Parities other
// than none, even and odd show as '?'.
QString settingsText(const seriallink::SerialSettings &settings) {
    const char parity = settings.parity == QSerialPort::NoParity     ? 'N'
                        : settings.parity == QSerialPort::EvenParity ? 'E'
                        : settings.parity == QSerialPort::OddParity  ? 'O'
                                                                     : '?';
    const QString stop = settings.stopBits == QSerialPort::OneStop          ? QStringLiteral("1")
                         : settings.stopBits == QSerialPort::OneAndHalfStop ? QStringLiteral("1.5")
                                                                            : QStringLiteral("2");
    return QStringLiteral("%1,%2,%3,%4")
        .arg(settings.baudRate)
        .arg(QLatin1Char(parity))
        .arg(int(settings.dataBits))
        .arg(stop);
}
} // namespace

// Logs the operation; false when the test made it fail.
bool FakeSerialComponent::record(const QString &operation, const QString &value) const {
    // A null value marks a read, logged as "PortOpen?"; a write is logged as "PortOpen=true". The
    // failing list holds the bare name, so "PortOpen" there fails both.
    m_log << (value.isNull() ? operation + u'?' : operation + u'=' + value);
    return !m_failing.contains(operation);
}

bool FakeSerialComponent::setCommPort(std::int16_t port) {
    if (!record(QStringLiteral("CommPort"), QString::number(port)) || m_open || port < 1 ||
        port > 255)
        return false;
    m_port = port;
    return true;
}

std::optional<std::int16_t> FakeSerialComponent::CommPort() const {
    if (!record(QStringLiteral("CommPort")))
        return std::nullopt;
    return m_port;
}

bool FakeSerialComponent::setSettings(const seriallink::SerialSettings &settings) {
    const QString text = settingsText(settings);
    if (!record(QStringLiteral("Settings"), text) || settings.baudRate <= 0)
        return false;
    // The text serves settings(), the structure wireCharacterTime(); they must change together.
    m_settings = text;
    m_serialSettings = settings;
    return true;
}

bool FakeSerialComponent::setPortOpen(bool open) {
    if (!record(QStringLiteral("PortOpen"),
                open ? QStringLiteral("true") : QStringLiteral("false")))
        return false;
    // Closing succeeds even when the port is already closed, whereas opening an open port is
    // refused below.
    if (!open) {
        m_open = false;
        return true;
    }
    const bool exists = existingPorts.isEmpty() || existingPorts.contains(m_port);
    if (m_open || heldPorts.contains(m_port) || !exists)
        return false;
    // Set before the signal, so that a directly connected slot already finds the port open.
    m_open = true;
    Q_EMIT opened();
    return true;
}

std::optional<bool> FakeSerialComponent::PortOpen() const {
    if (!record(QStringLiteral("PortOpen")))
        return std::nullopt;
    return m_open;
}

bool FakeSerialComponent::discardInput() {
    // Logged without record(), which would add a '?' to the name.
    m_log << QStringLiteral("discardInput");
    return !m_failing.contains(QStringLiteral("discardInput"));
}

bool FakeSerialComponent::discardOutput() {
    m_log << QStringLiteral("discardOutput");
    return !m_failing.contains(QStringLiteral("discardOutput"));
}

bool FakeSerialComponent::setOutput(const QByteArray &bytes) {
    // Bytes written to a closed port appear in the log but not in sent().
    if (!record(QStringLiteral("Output"), hex(bytes)) || !m_open)
        return false;
    m_sent << bytes;
    return true;
}

void FakeSerialComponent::deliver(const QByteArray &bytes) {
    Q_EMIT bytesArrived(bytes);
}

void FakeSerialComponent::loseDevice() {
    Q_EMIT deviceLost();
}

bool happensInOrder(const QStringList &log, const QStringList &expected) {
    // Each log entry can match only one expected entry: expecting A, A against the log A, B stops
    // at 1 of 2 and gives false. An empty expectation is true for any log.
    qsizetype next = 0;
    for (const QString &operation : log) {
        if (next < expected.size() && operation == expected[next])
            ++next;
    }
    return next == expected.size();
}

} // namespace testsupport
