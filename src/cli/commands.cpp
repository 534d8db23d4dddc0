/*
 * Takes a command line from its arguments to an exit status. runCommandLine() hands serve over
 * whole, parses everything else, chooses the line and refuses options that do not fit the port,
 * all before openLine() is called. Only then does runOnTheLine() build the client and pass control
 * to the function that carries out the command. A refusal therefore returns its status before any
 * request has been sent.
 */
#include "cli/commands.h"

#include "cli/check.h"
#include "cli/commission.h"
#include <QCoreApplication>

#include "cli/influx.h"
#include "cli/line_choice.h"
#include "cli/one_shot.h"
#include "cli/options.h"
#include "cli/output.h"
#include "cli/read_stations.h"
#include "cli/scan.h"
#include "cli/sensor_client.h"
#include "cli/serve.h"
#include "cli/watch.h"
#include "link/port_component.h"
#include "link/port_names.h"
#include "link/tcp_address.h"

namespace cli {

namespace {

int runOnTheLine(const Options &options, const Line &line, seriallink::PortComponent &comm,
                 Output &out) {
    // The client is given both comm and state, so state is declared first and destroyed after it.
    seriallink::LinkState state;
    SensorClient client(comm, state);
    // Without the option the engine keeps its own setting. check and commission set the reply time
    // again for their probes, and take this same option into account there.
    if (options.timeoutMs)
        client.engine().setReplyTime(std::chrono::milliseconds(*options.timeoutMs));
    if (options.inFlight)
        client.engine().setInFlightLimit(*options.inFlight);
    switch (options.command) {
    case Command::Read:
        // InfluxDB lines come from the reader of several stations, so --format influx goes this
        // way even when no station was listed.
        if (!options.stations.isEmpty() || options.format == Format::Influx)
            return readStationsCommand(client, options, line.name(), out);
        return readCommand(client, options, out);
    case Command::Get:
        return getCommand(client, options, out);
    case Command::Set:
        return setCommand(client, options, line, out);
    case Command::Address:
        return addressCommand(client, options, line, out);
    case Command::Watch:
        return watchCommand(client, options, line.name(), out);
    case Command::Scan:
        return scanCommand(comm, client, line.baud, options.scan, out);
    case Command::Check:
        return checkCommand(client, options, line.baud, out);
    case Command::Commission:
        return commissionCommand(client, options, line, out);
    }
    // Reached by a command that has no case above, which ends as a usage error.
    return kUsage;
}

// A port number with no device behind it says which number and how to give it one.
QString openFailure(const Line &line, const seriallink::PortComponent &comm) {
    QString text =
        QCoreApplication::translate("cli", "the port did not open: %1").arg(comm.failureDetail());
    // The hint is added only when neither the line nor portDevice() knows a device. For port 7 it
    // names RX4418K_COM7; a device that is known but does not open gets the failure detail alone.
    if (line.device.isEmpty() && seriallink::portDevice(qint16(line.port)).isEmpty())
        text += QCoreApplication::translate(
                    "cli", " (%1 stands for no device here: see rx4418k ports, or set "
                           "RX4418K_COM%2=/dev/ttyUSB0)")
                    .arg(line.name())
                    .arg(line.port);
    return text;
}

// A port that names its unit sends every request there: a command of several stations would
// label one sensor's answers with each station's number.
bool asksSeveralStations(const Options &options) {
    // Scan, check and commission count even with an empty list, since going through several
    // numbers is their work.
    return !options.stations.isEmpty() || options.command == Command::Scan ||
           options.command == Command::Check || options.command == Command::Commission;
}

// Empty both for a device that is no Modbus TCP address and for an address without a unit; in
// either case the caller has no fixed unit to object to.
std::optional<std::uint8_t> unitOfPort(const QString &device) {
    const auto address = seriallink::modbusTcpAddress(device);
    return address ? address->unit : std::nullopt;
}

} // namespace

int runCommandLine(const QStringList &arguments) {
    // value(0) gives an empty string for an empty list, where at(0) would be out of range. serve
    // is split off first, so readCommandLine() does not see its arguments.
    if (arguments.value(0) == u"serve")
        return serveCommand(arguments.mid(1));
    // Holds either an exit status, when the arguments alone settle the outcome, or the options to
    // run with.
    const auto read = readCommandLine(arguments);
    if (const int *status = std::get_if<int>(&read))
        return *status;
    const Options &options = std::get<Options>(read);
    Output out(options.json);
    int status = kDone;
    // chooseLine() reports through status why there is no line; the kDone above is only a starting
    // value.
    const auto line = chooseLine(options.port, options.baud, out, &status);
    if (!line)
        return status;
    // The port's name is a tag of every line: one InfluxDB cannot store is refused before
    // anything is polled.
    if (options.format == Format::Influx)
        if (const QString fault = influxTagFault(line->name()); !fault.isEmpty())
            return out.usage(QCoreApplication::translate(
                                 "cli", "--format influx cannot carry this port's name: %1")
                                 .arg(fault));
    // A line without a device of its own is looked up by its number, because the two checks below
    // need the device to tell whether it is a Modbus TCP address.
    const QString device =
        line->device.isEmpty() ? seriallink::portDevice(qint16(line->port)) : line->device;
    // Several requests at once only make sense where each reply names its request.
    if (options.inFlight && !seriallink::isModbusTcpAddress(device))
        return out.usage(QCoreApplication::translate(
                             "cli", "--in-flight goes with a Modbus TCP gateway's port, %1")
                             .arg(QStringLiteral("mbtcp://HOST[:PORT][/UNIT]")));
    if (const auto unit = unitOfPort(device); unit && asksSeveralStations(options))
        return out.usage(QCoreApplication::translate(
                             "cli", "the port sends every request to unit %1: give it without "
                                    "/%1 to reach several stations")
                             .arg(*unit));
    seriallink::PortComponent comm;
    if (!openLine(comm, *line))
        return out.error(kPortNotOpen, openFailure(*line, comm));
    out.setThroughGateway(comm.framing() == seriallink::Framing::ModbusTcp);
    return runOnTheLine(options, *line, comm, out);
}

} // namespace cli
