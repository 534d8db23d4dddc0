#pragma once

#include <QByteArray>
#include <QString>

namespace testsupport {

// A pseudo-terminal pair, both sides raw. The tool opens slavePath() through the real
// QSerialPort code; the test plays the device on the master side.
class PtyPair {
public:
    PtyPair();
    ~PtyPair();
    PtyPair(const PtyPair &) = delete;
    PtyPair &operator=(const PtyPair &) = delete;

    bool isValid() const { return m_master >= 0; }
    int masterFd() const { return m_master; }
    QString slavePath() const { return m_slavePath; }
    // Writes to the tool in one write() call: it arrives as one chunk.
    bool write(const QByteArray &bytes);
    // Everything the tool has sent so far, read without blocking and kept: calling it again
    // returns at least as much, so it is safe inside QTRY_COMPARE. takeReceived() hands it
    // over and starts afresh (not for QTRY_*, which evaluates more than once).
    QByteArray received();
    QByteArray takeReceived();
    // The line as the tool set it up: "9600 8N1". Empty when the line is unreadable.
    QString lineSettings() const;
    // Closes the device side, as an unplugged adapter would.
    void closeMaster();

private:
    int m_master = -1;
    int m_slave = -1;
    QString m_slavePath;
    QByteArray m_received;
};

} // namespace testsupport
