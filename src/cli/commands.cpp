#include "cli/commands.h"

#include "cli/line_choice.h"
#include "cli/one_shot.h"
#include "cli/options.h"
#include "cli/output.h"
#include "cli/scan.h"
#include "cli/sensor_client.h"
#include "cli/watch.h"
#include "link/qt_serial_component.h"

namespace cli {

namespace {

int runOnTheLine(const Options &options, const Line &line, seriallink::QtSerialComponent &comm,
                 Output &out) {
    seriallink::LinkState state;
    state.PortReady = true;
    SensorClient client(comm, state);
    switch (options.command) {
    case Command::Read:
        return readCommand(client, options, out);
    case Command::Get:
        return getCommand(client, options, out);
    case Command::Set:
        return setCommand(client, options, line.baud, out);
    case Command::Address:
        return addressCommand(client, options, out);
    case Command::Watch:
        return watchCommand(client, options, out);
    case Command::Scan:
        return scanCommand(comm, client, line.baud, options.scan, out);
    }
    return kUsage;
}

} // namespace

int runCommandLine(const QStringList &arguments) {
    const auto read = readCommandLine(arguments);
    if (const int *status = std::get_if<int>(&read))
        return *status;
    const Options &options = std::get<Options>(read);
    Output out(options.json);
    int status = kDone;
    const auto line = chooseLine(options.port, options.baud, out, &status);
    if (!line)
        return status;
    seriallink::QtSerialComponent comm;
    if (!openLine(comm, *line))
        return out.error(kPortNotOpen,
                         QStringLiteral("the port did not open: %1").arg(comm.failureDetail()));
    return runOnTheLine(options, *line, comm, out);
}

} // namespace cli
