#pragma once

#include "sim/bus.h"
#include "sim/options.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QSocketNotifier;

namespace sim {

// Sensors plugged into the running bus and out again, as an installer does on a real line, by
// commands written to a named pipe, one a line: "add SPEC" (SPEC as --sensor takes it) and
// "remove STATION" (the sensor plugged in last at that station). Several sensors at one station
// answer together and collide, as real ones do. Each command is said on standard error.
class BusControl final : public QObject {
    Q_OBJECT
public:
    // The model of a sensor to plug in, and its place on the bus.
    using Maker = std::function<std::unique_ptr<SensorModel>(const SensorSpec &, BusSensor &)>;

    BusControl(Bus &bus, Maker maker, QObject *parent = nullptr);
    ~BusControl() override;

    // Makes the named pipe (or takes one that is there); false with why for anything else.
    bool open(const QString &path, QString *why);

private:
    void readCommands();
    void run(const QString &command);

    Bus &m_bus;
    Maker m_maker;
    QString m_path;
    bool m_made = false;
    int m_fd = -1;
    int m_keepOpen = -1; // a writer of our own, so that the pipe never reads as ended
    std::unique_ptr<QSocketNotifier> m_notifier;
    QByteArray m_pending;
};

} // namespace sim
