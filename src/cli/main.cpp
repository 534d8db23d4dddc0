#include "cli/commands.h"

#include <QCoreApplication>

int main(int argc, char *argv[]) {
    // Qt's own event dispatcher wakes for a reply sooner than the GLib one.
    if (!qEnvironmentVariableIsSet("QT_NO_GLIB"))
        qputenv("QT_NO_GLIB", "1");
    QCoreApplication application(argc, argv);
    // The window's settings folder, so the saved port and rate are found the same way.
    QCoreApplication::setApplicationName(QStringLiteral("rx4418k-tool"));
    QCoreApplication::setApplicationVersion(QStringLiteral(RX4418K_VERSION));
    return cli::runCommandLine(QCoreApplication::arguments().mid(1));
}
