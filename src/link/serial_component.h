#pragma once

#include "link/serial_settings.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

namespace seriallink {

// How the bytes a carrier brings are cut into frames. A serial line and a gateway that passes
// its bytes through carry Modbus RTU, whose replies the engine frames by the request in flight
// and their own function code. A converting gateway speaks Modbus TCP: each request goes as
// its ADU, and replies are cut by their MBAP header's length and matched by transaction id.
enum class Framing {
    Rtu,
    ModbusTcp,
};

// The line as the engine and the port handlers see it: a small table of operations, each of
// which can fail. The serial port is one implementation; anything that carries the frames
// (a gateway, a test double) can be another.
// Setters return false on failure, getters an empty optional, so callers decide whether a
// failure skips a step or stops a handler. Everything but setOutput also works on a closed port
// and holds at the next open. The carrier only carries bytes: it hands over what arrived as it
// arrives, and whoever reads them finds the frames. Its signals come on the thread that owns it.
class SerialComponent : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~SerialComponent() override;

    // Port number: 1 is the first port ("COM1"). Settable only while closed.
    virtual bool setCommPort(std::int16_t port) = 0;
    virtual std::optional<std::int16_t> CommPort() const = 0;
    // Rate and frame format; refused when the rate is not positive.
    virtual bool setSettings(const SerialSettings &settings) = 0;
    // true opens, false closes; reads true only while open.
    virtual bool setPortOpen(bool open) = 0;
    virtual std::optional<bool> PortOpen() const = 0;
    // Drops bytes received and not yet handed over / bytes not yet sent.
    virtual bool discardInput() = 0;
    virtual bool discardOutput() = 0;
    // Hands bytes over for sending, in order; never waits for the line or a reply.
    virtual bool setOutput(const QByteArray &bytes) = 0;
    // How the bytes it brings are framed.
    virtual Framing framing() const { return Framing::Rtu; }
    // The unit id every Modbus TCP request goes to; empty: each to its own station's.
    virtual std::optional<std::uint8_t> unitId() const { return std::nullopt; }
    // Why the port is not open: the device and the system's reason for the last open that
    // failed, or that the device went away; empty after a good open.
    virtual QString failureDetail() const = 0;
    // How long one character takes on the line (start, 8 data, parity or second stop bit:
    // the 11 bits the RTU silences count in); zero for a carrier with no character timing.
    virtual std::chrono::microseconds characterTime() const { return {}; }
    // How long one character really takes on the wire at the settings in use (10 bits for
    // 8N1, 11 for 8E1): what a request's own time on the wire is counted in. Zero for a
    // carrier with no character timing.
    virtual std::chrono::nanoseconds wireCharacterTime() const { return {}; }
    // True when bytes take their character time on a wire, so that a reply cannot begin before
    // the request has left it: a serial port, not a pseudo-terminal (by what the open device
    // is, whatever name reached it).
    virtual bool hasWireTiming() const { return false; }
    // True where the far end may answer with no wire in between, sooner than any wire at the
    // line's rate could carry it: a pseudo-terminal, with a program on this machine behind it.
    // A gateway is not such a carrier: a wire is behind it, at a rate that is its own.
    virtual bool mayHaveNoWire() const { return false; }
    // True where setSettings() sets the rate the line runs at: a serial port. Behind a gateway
    // the line runs at the rate the gateway was set to, whatever is asked here.
    virtual bool setsLineRate() const { return true; }
    // True while an open is under way that ends later (a connection to a gateway being made):
    // the port reads open, bytes handed over wait for it, and openSettled() follows once it
    // has opened or failed (failureDetail() says why).
    virtual bool opening() const { return false; }
    // Opens once more the device that was open last, whatever the port number stands for now:
    // the same adapter by its by-id name, the same gateway address. False: not there (yet).
    virtual bool reopen() { return setPortOpen(true); }

    // Called with the bytes in place of bytesArrived(), for the component a carrier serves
    // under, which passes them on under its own signal: one signal an arrival instead of two.
    void setArrivalHandler(std::function<void(const QByteArray &)> handler) {
        m_arrivalHandler = std::move(handler);
    }

Q_SIGNALS:
    // Bytes came in, first received first: everything the carrier had, handed over at once.
    void bytesArrived(const QByteArray &bytes);
    // The device went away while open (adapter unplugged, the other end of a pty closed, the
    // gateway's connection broken); the carrier has closed the port by the time this comes.
    void deviceLost();
    // The port has just opened, or begun to (a connection being made): nothing that comes on
    // it answers a request yet.
    void opened();
    // An open that was under way (opening()) has ended, opened or not.
    void openSettled();

protected:
    // What a carrier hands the bytes it has read to.
    void arrived(const QByteArray &bytes) {
        if (m_arrivalHandler)
            m_arrivalHandler(bytes);
        else
            Q_EMIT bytesArrived(bytes);
    }

private:
    std::function<void(const QByteArray &)> m_arrivalHandler;
};

// How a failing test reads in the handlers that pass over failures: as true, so the steps it
// guards still run.
inline bool readsTrue(std::optional<bool> value) {
    return value.value_or(true);
}

} // namespace seriallink
