#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace testsupport {

// A TCP port on the loopback that nothing listened on a moment ago.
quint16 freeLoopbackPort();

// ser2net, a real serial-to-network gateway, in front of a serial device: raw TCP on a free
// loopback port, the device at the given rate, 8N1. Its YAML configuration lives in a
// temporary folder of its own; it runs in the foreground and is stopped by its PID.
class Ser2Net {
public:
    Ser2Net(const QString &device, int baud);
    ~Ser2Net();
    Ser2Net(const Ser2Net &) = delete;
    Ser2Net &operator=(const Ser2Net &) = delete;

    // Where ser2net is, when it is installed.
    static QString program();
    // Empty until it accepts connections; then tcp://127.0.0.1:PORT.
    QString address() const { return m_address; }
    // What went wrong when address() is empty.
    QString why() const { return m_why; }

private:
    QTemporaryDir m_folder;
    QProcess m_process;
    QString m_address;
    QString m_why;
};

} // namespace testsupport
