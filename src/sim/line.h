#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <memory>

namespace sim {

// The device side of a serial line.
class Line : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~Line() override;
    virtual bool write(const QByteArray &bytes) = 0;
    // What a client opens to reach this line.
    virtual QString clientPath() const = 0;

Q_SIGNALS:
    void received(const QByteArray &bytes);
};

// A fresh pseudo-terminal pair, both sides raw; null with error set when none can be had.
std::unique_ptr<Line> openPtyLine(QString *error);
// An existing serial device (a real RS-485 adapter) at the given rate, 8N1.
std::unique_ptr<Line> openDeviceLine(const QString &device, int baud, QString *error);

} // namespace sim
