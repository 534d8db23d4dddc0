#include "app/command_line.h"
#include "app/tool_session.h"
#include "language/language.h"
#include "link/comm_set.h"
#include "link/port_component.h"
#include "window/first_paint.h"

#include <QApplication>
#include <QStandardPaths>

namespace {
void nameTheApplication() {
    QCoreApplication::setApplicationName(QStringLiteral("rx4418k-tool"));
    QCoreApplication::setApplicationVersion(QStringLiteral(RX4418K_VERSION));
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
    if (const auto status = app::handleCommandLine(QCoreApplication::arguments()))
        return *status;
    seriallink::PortComponent comm;
    app::ToolSession session(comm, nullptr,
                             seriallink::settingsFilePath(QCoreApplication::applicationDirPath(),
                                                          QStandardPaths::writableLocation(
                                                              QStandardPaths::AppConfigLocation)));
    if (qEnvironmentVariableIsSet("RX4418K_REPORT_FIRST_PAINT"))
        window::reportFirstPaint(session.window()); // for the benchmark
    session.start();
    return application.exec();
}
