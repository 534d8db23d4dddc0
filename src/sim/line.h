#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>

namespace sim {

// The device side of a serial line. Writing never blocks: what the line cannot take now is
// queued up to a bound, and beyond it dropped.
class Line : public QObject {
    Q_OBJECT
public:
    // Unread replies beyond this mean nobody is reading them.
    static constexpr qsizetype kUnreadBound = 4096;

    using QObject::QObject;
    ~Line() override;
    // False when the bytes were dropped: nobody reads the line.
    virtual bool write(const QByteArray &bytes) = 0;
    // What a client opens to reach this line.
    virtual QString clientPath() const = 0;

Q_SIGNALS:
    void received(const QByteArray &bytes);
    // The last client closed the line; what it left unread is gone.
    void clientGone();
    // Bytes from a client at another rate than the line's: lost, as on a real line.
    void noise(qsizetype bytes, int clientRate);
};

// A fresh pseudo-terminal pair, both sides raw; null with error set when none can be had.
// With a rate, the line hears only what a client sends at that rate, as a real line does:
// bytes sent while the client's side is set to another rate (a custom one such as 14400
// included) are lost as noise.
std::unique_ptr<Line> openPtyLine(QString *error, std::optional<int> rate = std::nullopt);
// An existing serial device (a real RS-485 adapter) at the given rate, 8N1.
std::unique_ptr<Line> openDeviceLine(const QString &device, int baud, QString *error);

} // namespace sim
