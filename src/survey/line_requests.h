#pragma once

#include "survey/probe_time.h"
#include "transactions/exchange.h"

#include <QObject>
#include <QString>

namespace survey {

// What a survey of the line asks of the engine, one request at a time: a one-register lux read
// at a station, the address read, the address change. Each request's result comes back through
// ended(), never inside the call that asked for it. While the line is taken, the main window
// neither sends nor paints: its polling cannot start and its boxes keep what they showed.
class LineRequests : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~LineRequests() override;

    // True while the main window polls: the line is then its own.
    virtual bool mainPolling() const = 0;
    // Takes the line from the main window; false, with nothing changed, while it polls or its
    // exchange is still in flight. Each request then waits as briefly as a probe of the scan.
    virtual bool take() = 0;
    // The main window has the line again, at the port's own rate.
    virtual void giveBack() = 0;
    // The rate the main window set the port to.
    virtual int portRate() const = 0;
    // Along a serial line, or through a Modbus TCP gateway (whose serial side has its own rate).
    virtual Reach reach() const = 0;
    // The next requests go at this rate (a scan looks for sensors at each rate), and wait as
    // long as a probe of a scan at it needs, along the line or through the gateway.
    virtual void useRate(int baud) = 0;
    // The lux register (register 0, function 3) of the station.
    virtual void query(int station) = 0;
    // The frame to 0xFA, which only a sensor alone on the line answers.
    virtual void readAddress() = 0;
    // The address change as the operator typed it, with its own tests and messages; false when
    // they refused it, and then no result follows.
    virtual bool changeAddress(const QString &present, const QString &target) = 0;

Q_SIGNALS:
    // Every exchange's end, and bytes that came after their exchange had ended.
    void ended(const transactions::Result &result);
};

// Bytes judged after their exchange had ended, or with nothing asked: no answer to a request.
bool endsNoRequest(const transactions::Result &result);
// The request found the port closed, or lost it.
bool portFailed(const transactions::Result &result);

} // namespace survey
