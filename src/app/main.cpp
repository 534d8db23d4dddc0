#include "app/command_line.h"
#include "app/demo_sensor.h"
#include "app/tool_session.h"
#include "language/language.h"
#include "link/comm_set.h"
#include "link/kept_ports.h"
#include "link/port_component.h"
#include "platform/signal_notifier.h"
#include "window/first_paint.h"

#include <QApplication>
#include <QStandardPaths>
#include <cstdio>
#include <optional>

namespace {
constexpr int kFailure = 1;
constexpr std::int16_t kDefaultRate = 9600;
// The port the virtual sensor stands for, as RX4418K_COM1 would make it.
constexpr std::int16_t kDemoPort = 1;

void nameTheApplication() {
    QCoreApplication::setApplicationName(QStringLiteral("rx4418k-tool"));
    QCoreApplication::setApplicationVersion(QStringLiteral(RX4418K_VERSION));
}

void say(std::FILE *stream, const QString &text) {
    std::fputs((text + u'\n').toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

QString settingsPath() {
    return seriallink::settingsFilePath(
        QCoreApplication::applicationDirPath(),
        QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation));
}

// The demo's line runs at the saved rate, so that the window shows what it would save; the
// default where nothing usable is saved.
std::int16_t demoRate(const QString &settings) {
    const seriallink::CommSetReading reading = seriallink::readCommSet(settings);
    return reading.ok && reading.CommRate > 0 ? reading.CommRate : kDefaultRate;
}

int runWindow() {
    seriallink::PortComponent comm;
    app::ToolSession session(comm, nullptr, settingsPath());
    if (qEnvironmentVariableIsSet("RX4418K_REPORT_FIRST_PAINT"))
        window::reportFirstPaint(session.window()); // for the benchmark
    session.start();
    return QApplication::exec();
}

// The window on a virtual sensor of its own: the sensor first, then the window on its device
// as port 1; closing the window (or SIGINT, SIGTERM) ends the loop, and the sensor with it.
int runDemo() {
    const QString program = app::DemoSensor::findProgram(QCoreApplication::applicationDirPath());
    if (program.isEmpty()) {
        say(stderr,
            QStringLiteral("rx4418k-tool: --demo: ") +
                QCoreApplication::translate("app", "本程序旁边和 PATH 中都没有 rx4418k-sim"));
        return kFailure;
    }
    const QString settings = settingsPath();
    const std::int16_t rate = demoRate(settings);
    platform::QuitOnSignal quitOnSignal;
    app::DemoSensor sensor;
    seriallink::PortComponent comm;
    std::optional<app::ToolSession> session;
    QObject::connect(&sensor, &app::DemoSensor::ready, &sensor, [&](const QString &device) {
        qputenv("RX4418K_COM1", device.toLocal8Bit());
        say(stdout,
            QCoreApplication::translate("app", "虚拟传感器在 %1（按 %2 波特计时的线路），作为 COM1")
                .arg(device)
                .arg(rate));
        say(stdout,
            QCoreApplication::translate("app", "按“循环”开始轮询；关闭窗口即停止虚拟传感器。"));
        session.emplace(comm, nullptr, settings);
        session->startOn(kDemoPort, rate);
    });
    QObject::connect(
        &sensor, &app::DemoSensor::failed, &sensor,
        [](const QString &reason) {
            say(stderr, QStringLiteral("rx4418k-tool: --demo: ") + reason);
            QCoreApplication::exit(kFailure);
        },
        Qt::QueuedConnection); // the loop may not run yet: exit() would be lost
    sensor.start(program, rate);
    const int status = QApplication::exec();
    session.reset(); // the window and its port go first, then the sensor
    return status;
}
} // namespace

int main(int argc, char *argv[]) {
    // Without a display QApplication would abort (status 134, with advice to reinstall): the
    // terminal says what is missing instead.
    const bool terminalOnly = app::answersOnTheTerminal(argc, argv);
    if (terminalOnly || !app::displayGiven(argc, argv)) {
        QCoreApplication terminal(argc, argv);
        nameTheApplication();
        language::install(language::choose(language::Audience::Terminal,
                                           language::optionIn(QCoreApplication::arguments())));
        if (!terminalOnly)
            return app::refuseWithoutDisplay();
        // --list-ports tells what the window's ports stand for, kept devices included.
        seriallink::setKeptPorts(
            seriallink::readKeptPorts(seriallink::keptPortsPath(settingsPath())));
        return app::handleCommandLine(QCoreApplication::arguments()).value_or(0);
    }
    // Qt's own event dispatcher wakes for a reply sooner than the GLib one; a reply round
    // trip is then about a quarter shorter. An explicit choice in the environment stands.
    if (!qEnvironmentVariableIsSet("QT_NO_GLIB"))
        qputenv("QT_NO_GLIB", "1");
    QApplication application(argc, argv);
    nameTheApplication();
    language::install(language::choose(language::Audience::Window,
                                       language::optionIn(QCoreApplication::arguments())));
    bool demo = false;
    if (const auto status = app::handleCommandLine(QCoreApplication::arguments(), &demo))
        return *status;
    return demo ? runDemo() : runWindow();
}
