// The floor for start-up: a Qt Widgets window with one label, timed the same way as the tool.
#include "window/first_paint.h"

#include <QApplication>
#include <QLabel>

int main(int argc, char *argv[]) {
    if (!qEnvironmentVariableIsSet("QT_NO_GLIB"))
        qputenv("QT_NO_GLIB", "1"); // as the tool runs
    QApplication application(argc, argv);
    QLabel label(QStringLiteral("rx4418k"));
    window::reportFirstPaint(label);
    label.show();
    return application.exec();
}
