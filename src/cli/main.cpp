#include "cli/commands.h"
#include "language/language.h"

#include <QCoreApplication>
#include <csignal>

int main(int argc, char *argv[]) {
    // Qt's own event dispatcher wakes for a reply sooner than the GLib one.
    if (!qEnvironmentVariableIsSet("QT_NO_GLIB"))
        qputenv("QT_NO_GLIB", "1");
    // A reader that has gone (`rx4418k watch | head -1`) is a write that fails, reported with
    // its status like a full disk, not a signal that ends the program without its summary.
    std::signal(SIGPIPE, SIG_IGN);
    QCoreApplication application(argc, argv);
    // The window's settings folder, so the saved port and rate are found the same way.
    QCoreApplication::setApplicationName(QStringLiteral("rx4418k-tool"));
    QCoreApplication::setApplicationVersion(QStringLiteral(RX4418K_VERSION));
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    language::install(
        language::choose(language::Audience::Terminal, language::optionIn(arguments)));
    return cli::runCommandLine(arguments);
}
