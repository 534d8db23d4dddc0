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
    m_settings = text;
    m_serialSettings = settings;
    return true;
}

bool FakeSerialComponent::setPortOpen(bool open) {
    if (!record(QStringLiteral("PortOpen"),
                open ? QStringLiteral("true") : QStringLiteral("false")))
        return false;
    if (!open) {
        m_open = false;
        return true;
    }
    const bool exists = existingPorts.isEmpty() || existingPorts.contains(m_port);
    if (m_open || heldPorts.contains(m_port) || !exists)
        return false;
    m_open = true;
    return true;
}

std::optional<bool> FakeSerialComponent::PortOpen() const {
    if (!record(QStringLiteral("PortOpen")))
        return std::nullopt;
    return m_open;
}

bool FakeSerialComponent::setInBufferCount(int count) {
    if (!record(QStringLiteral("InBufferCount"), QString::number(count)))
        return false;
    m_buffer.clear();
    return true;
}

bool FakeSerialComponent::setOutBufferCount(int count) {
    return record(QStringLiteral("OutBufferCount"), QString::number(count));
}

bool FakeSerialComponent::setRThreshold(int threshold) {
    if (!record(QStringLiteral("RThreshold"), QString::number(threshold)))
        return false;
    m_rThreshold = threshold;
    return true;
}

bool FakeSerialComponent::setOutput(const QByteArray &bytes) {
    if (!record(QStringLiteral("Output"), hex(bytes)) || !m_open)
        return false;
    m_sent << bytes;
    return true;
}

std::optional<QByteArray> FakeSerialComponent::Input() {
    if (!record(QStringLiteral("Input")) || !m_open)
        return std::nullopt;
    return std::exchange(m_buffer, QByteArray());
}

std::optional<QByteArray> FakeSerialComponent::PeekInput() {
    // A look that changes nothing: not logged, but it can be made to fail.
    if (m_failing.contains(QStringLiteral("PeekInput")) || !m_open)
        return std::nullopt;
    return m_buffer;
}

void FakeSerialComponent::deliver(const QByteArray &bytes) {
    m_buffer += bytes;
    Q_EMIT InputArrived();
    if (m_rThreshold >= 1 && m_buffer.size() >= m_rThreshold)
        raiseEvent(seriallink::comEvReceive);
}

void FakeSerialComponent::raiseEvent(int kind) {
    m_event = kind;
    Q_EMIT OnComm();
}

bool happensInOrder(const QStringList &log, const QStringList &expected) {
    qsizetype next = 0;
    for (const QString &operation : log) {
        if (next < expected.size() && operation == expected[next])
            ++next;
    }
    return next == expected.size();
}

} // namespace testsupport
