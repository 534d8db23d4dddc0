#include "app/tool_session.h"
#include "link/qt_serial_component.h"

#include <QApplication>
#include <QDir>

int main(int argc, char *argv[]) {
    // Qt's own event dispatcher wakes for a reply sooner than the GLib one; a reply round
    // trip is then about a quarter shorter. An explicit choice in the environment stands.
    if (!qEnvironmentVariableIsSet("QT_NO_GLIB"))
        qputenv("QT_NO_GLIB", "1");
    QApplication application(argc, argv);
    seriallink::QtSerialComponent comm;
    app::ToolSession session(
        comm, nullptr,
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("comm.set")));
    session.start();
    return application.exec();
}
