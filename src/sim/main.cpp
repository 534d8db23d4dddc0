/*
 * Runs the simulator: reads the options, builds a model for each sensor, opens the line and serves
 * it until the event loop ends. A timed line is served by Bus, with BusControl beside it, any
 * other by RtuServer, both through serve. The models are owned by main and handed on as plain
 * pointers, so they are declared before the line and the server and outlive them. Bad options end
 * with status 2, a line or control pipe that cannot be opened with 1.
 */
#include "platform/signal_notifier.h"
#include "sim/bus.h"
#include "sim/bus_control.h"
#include "sim/light_source.h"
#include "sim/line.h"
#include "sim/modbus_gateway.h"
#include "sim/options.h"
#include "sim/rtu_server.h"
#include "sim/sensor_model.h"
#include "sim/tcp_line.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <csignal>
#include <cstdio>
#include <functional>
#include <random>

namespace {

constexpr int kUsageError = 2;

int fail(const QString &message, int status) {
    std::fprintf(stderr, "rx4418k-sim: %s\n", qPrintable(message));
    return status;
}

void printSummary(const sim::LineSummary &summary) {
    std::fputs(qPrintable(sim::formatSummary(summary)), stderr);
    std::fflush(stderr);
}

// Serves the sensors on the line, at its pace on a timed line, and says what it saw.
template <typename Server> int serve(Server &server, const QString &clientPath) {
    // Signals are hooked before the path is printed: a script may send SIGUSR1 as soon as it has
    // read the path, and that signal's default action ends the process.
    platform::QuitOnSignal quitOnSignal;
    platform::SignalNotifier summaryRequest({SIGUSR1});
    QObject::connect(&summaryRequest, &platform::SignalNotifier::signalled, &server,
                     [&server] { printSummary(server.summary()); });
    std::printf("%s\n", qPrintable(clientPath));
    // Into a pipe stdout is fully buffered, so without the flush a waiting script would not see
    // the path while the loop runs.
    std::fflush(stdout);
    const int status = QCoreApplication::exec();
    printSummary(server.summary());
    return status;
}

// The sensors of the line: each its own model, lit by the line's light or its own, with its
// place on the bus.
class SensorMaker {
public:
    SensorMaker(const sim::Options &options, const sim::Faults &faults)
        : m_light(options.lux ? sim::LightSource::constant(*options.lux)
                              : sim::LightSource::daylight(faults.seed)),
          m_delay(faults.delay), m_prompt(options.prompt) {
        m_clock.start();
    }
    std::unique_ptr<sim::SensorModel> operator()(const sim::SensorSpec &spec,
                                                 sim::BusSensor &onBus) {
        // The closure reads this object's light and clock, so the maker has to outlive its models
        // and must not be moved once it has made one.
        std::function<double()> light = [this] {
            return m_light.level(std::chrono::nanoseconds(m_clock.nsecsElapsed()));
        };
        if (spec.lux)
            light = [lux = *spec.lux] { return lux; };
        auto model = std::make_unique<sim::SensorModel>(light, std::uint8_t(spec.station));
        // A turnaround of the sensor's own replaces the whole sum: turnaround=2 with --delay 10
        // stores 2 ms, not 12. The model pointer is borrowed from the object returned below.
        onBus = {model.get(), spec.turnaround.value_or(sim::kTurnaround + m_delay),
                 spec.dropPercent.value_or(0), spec.prompt || m_prompt};
        return model;
    }

private:
    sim::LightSource m_light;
    QElapsedTimer m_clock;
    std::chrono::milliseconds m_delay;
    bool m_prompt;
};

// The line the sensors answer on: behind a Modbus TCP gateway, a TCP line, a new
// pseudo-terminal or a device. False, with the reason, when it cannot be had.
bool openLine(const sim::Options &options, std::unique_ptr<sim::ModbusGateway> &gateway,
              std::unique_ptr<sim::Line> &line, QString *error) {
    const std::optional<int> timedRate =
        options.timedLine ? std::optional<int>(options.baud) : std::nullopt;
    if (!options.modbusTcp.isEmpty()) {
        gateway = std::make_unique<sim::ModbusGateway>(options.gatewayTimeout, timedRate,
                                                       options.baud, options.log);
        return gateway->listen(options.modbusTcp, error);
    }
    line = !options.tcp.isEmpty()     ? sim::openTcpLine(options.tcp, error, timedRate)
           : options.device.isEmpty() ? sim::openPtyLine(error, timedRate)
                                      : sim::openDeviceLine(options.device, options.baud, error);
    return line != nullptr;
}

} // namespace

int main(int argc, char *argv[]) {
    // Qt's own event dispatcher answers sooner than the GLib one.
    if (!qEnvironmentVariableIsSet("QT_NO_GLIB"))
        qputenv("QT_NO_GLIB", "1");
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("rx4418k-sim"));
    QCoreApplication::setApplicationVersion(QStringLiteral(RX4418K_VERSION));
    QString error;
    const auto options = sim::parseOptions(application.arguments().mid(1), &error);
    if (!options)
        return fail(error, kUsageError);
    // Parsing comes first, so --help beside a bad value still fails with status 2.
    if (options->help) {
        std::fputs(qPrintable(sim::usage()), stdout);
        return 0;
    }
    if (options->version) {
        std::printf("rx4418k-sim %s\n", RX4418K_VERSION);
        return 0;
    }

    // The options are const, so a random seed goes into a copy, before SensorMaker takes it for
    // the daylight. The flag tells --seed 0 from no seed at all.
    sim::Faults faults = options->faults;
    if (!options->seeded)
        faults.seed = std::random_device{}();
    SensorMaker make(*options, faults);
    std::vector<std::unique_ptr<sim::SensorModel>> models;
    std::vector<sim::BusSensor> onBus;
    for (const sim::SensorSpec &spec : sim::sensorsOnLine(*options)) {
        onBus.emplace_back();
        models.push_back(make(spec, onBus.back()));
    }

    std::unique_ptr<sim::ModbusGateway> gateway;
    std::unique_ptr<sim::Line> line;
    if (!openLine(*options, gateway, line, &error))
        return fail(error, 1);
    // Behind a gateway, line stays null and the server is put on the gateway's own serial side.
    sim::Line &serial = gateway ? gateway->line() : *line;
    if (options->timedLine) {
        sim::Bus bus(serial, onBus, faults, options->baud, options->log);
        // Passed by reference, so that sensors added later share the light and clock of the first
        // ones.
        sim::BusControl control(bus, std::ref(make));
        if (!options->control.isEmpty() && !control.open(options->control, &error))
            return fail(error, 1);
        return serve(bus, serial.clientPath());
    }
    // Without timing only the model and the drop share are passed on, as two lists in the same
    // order: drops[i] belongs to sensors[i].
    std::vector<sim::SensorModel *> sensors;
    std::vector<double> drops;
    for (const sim::BusSensor &sensor : onBus) {
        sensors.push_back(sensor.model);
        drops.push_back(sensor.dropPercent);
    }
    sim::RtuServer server(serial, sensors, faults, options->baud, options->log, drops);
    return serve(server, serial.clientPath());
}
