#include "app/tool_session.h"
#include "link/qt_serial_component.h"

#include <QApplication>
#include <QDir>

int main(int argc, char *argv[]) {
    QApplication application(argc, argv);
    seriallink::QtSerialComponent comm;
    app::ToolSession session(comm, nullptr,
                             QDir(QCoreApplication::applicationDirPath())
                                 .filePath(QStringLiteral("comm.set")));
    session.start();
    return application.exec();
}
