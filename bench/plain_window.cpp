// The floor for start-up: a plain Qt Widgets window with the tool's controls (the same kinds,
// places, texts, pictures and fonts, from the same table) and nothing else: no palettes, no
// cached panels, no port lists, no tab order. Timed the same way as the tool.
#include "window/control_table.h"
#include "window/first_paint.h"
#include "window/fonts.h"

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

// The pictures live in the window library; a static library's resources are registered by
// hand, outside any namespace.
static void initWindowResources() {
    Q_INIT_RESOURCE(resources);
}

namespace {

QWidget *plainWidget(const window::ControlRow &row, QWidget *container) {
    const QString text = window::shownText(row);
    switch (row.kind) {
    case window::Kind::Group:
        return new QGroupBox(text, container);
    case window::Kind::Picture:
    case window::Kind::Line:
        return new QFrame(container);
    case window::Kind::Label:
        return new QLabel(text, container);
    case window::Kind::Text:
        return new QLineEdit(text, container);
    case window::Kind::MultiText:
        return new QPlainTextEdit(text, container);
    case window::Kind::Button:
        return new QPushButton(text, container);
    case window::Kind::Combo:
        return new QComboBox(container);
    case window::Kind::Image: {
        auto *image = new QLabel(container);
        image->setPixmap(QPixmap(text));
        image->setScaledContents(true);
        return image;
    }
    }
    return new QWidget(container);
}

void setFontOf(QWidget *widget, unsigned look) {
    if (look & window::kValueFont)
        widget->setFont(window::valueFont());
    if (look & window::kUnitFont)
        widget->setFont(window::unitFont());
    if (look & window::kButtonFont)
        widget->setFont(window::buttonFont());
}

} // namespace

int main(int argc, char *argv[]) {
    if (!qEnvironmentVariableIsSet("QT_NO_GLIB"))
        qputenv("QT_NO_GLIB", "1"); // as the tool runs
    QApplication application(argc, argv);
    initWindowResources();
    window::installFontSubstitutes();
    QWidget frame;
    frame.setFont(window::defaultFont());
    frame.resize(window::px(12435), window::px(8715));
    QHash<QString, QWidget *> controls;
    for (const window::ControlRow &row : window::controlTable()) {
        const QString container = QString::fromLatin1(row.container);
        QWidget *parent = container.isEmpty() ? &frame : controls.value(container, &frame);
        QWidget *widget = plainWidget(row, parent);
        widget->setGeometry(window::px(row.x), window::px(row.y), window::px(row.width),
                            window::px(row.height));
        setFontOf(widget, row.look);
        if (row.look & window::kHidden)
            widget->hide();
        controls.insert(QString::fromLatin1(row.name), widget);
    }
    window::reportFirstPaint(frame);
    frame.show();
    return application.exec();
}
