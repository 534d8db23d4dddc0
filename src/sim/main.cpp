#include "link/quit_on_signal.h"
#include "sim/light_source.h"
#include "sim/line.h"
#include "sim/options.h"
#include "sim/rtu_server.h"
#include "sim/sensor_model.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <random>

namespace {

constexpr int kUsageError = 2;

int fail(const QString &message, int status) {
    std::fprintf(stderr, "rx4418k-sim: %s\n", qPrintable(message));
    return status;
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
    if (options->help) {
        std::fputs(qPrintable(sim::usage()), stdout);
        return 0;
    }
    if (options->version) {
        std::printf("rx4418k-sim %s\n", RX4418K_VERSION);
        return 0;
    }

    sim::Faults faults = options->faults;
    if (!options->seeded)
        faults.seed = std::random_device{}();
    sim::LightSource light = options->lux ? sim::LightSource::constant(*options->lux)
                                          : sim::LightSource::daylight(faults.seed);
    QElapsedTimer clock;
    clock.start();
    sim::SensorModel model(
        [&] { return light.level(std::chrono::nanoseconds(clock.nsecsElapsed())); },
        std::uint8_t(options->address));

    auto line =
        options->device.isEmpty()
            ? sim::openPtyLine(&error, options->timedLine ? std::optional<int>(options->baud)
                                                          : std::nullopt)
            : sim::openDeviceLine(options->device, options->baud, &error);
    if (!line)
        return fail(error, 1);
    sim::RtuServer server(*line, model, faults, {options->baud, options->timedLine}, options->log);
    seriallink::QuitOnSignal quitOnSignal;

    std::printf("%s\n", qPrintable(line->clientPath()));
    std::fflush(stdout);
    return application.exec();
}
