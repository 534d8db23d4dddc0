#include "harness.h"

#include "link/comm_set.h"
#include "window/bindings.h"

#include <QPushButton>
#include <QTest>

namespace testsupport {

QString Harness::text(const QString &name) {
    QWidget *widget = window().control(name);
    if (auto *line = qobject_cast<QLineEdit *>(widget))
        return line->text();
    if (auto *label = qobject_cast<QLabel *>(widget))
        return label->text();
    if (auto *plain = qobject_cast<QPlainTextEdit *>(widget))
        return plain->toPlainText();
    return QStringLiteral("<no text control %1>").arg(name);
}

void Harness::click(const QString &name) {
    QPushButton *button = window().button(name);
    Q_ASSERT_X(button, "Harness::click", qPrintable(name));
    if (!button->isVisible()) {
        // Hidden rows exist in code only: reach their handler as the window would.
        button->click();
        return;
    }
    QTest::mouseClick(button, Qt::LeftButton);
}

QString Harness::frontLamp() {
    const QObjectList lamps = window().control(QStringLiteral("Picture2"))->children();
    for (auto it = lamps.crbegin(); it != lamps.crend(); ++it) {
        const QString name = (*it)->objectName();
        if (name == u"imgNotConnected")
            return QStringLiteral("red");
        if (name == u"ImgYellow")
            return QStringLiteral("yellow");
        if (name == u"imgConnected")
            return QStringLiteral("green");
    }
    return QStringLiteral("none");
}

void Harness::tick() {
    session.transactions().pollingTick(window::queryFields(window()));
}

void FakeTool::openAsAfterStartUp() {
    comm.forceOpen(true);
    h.state().PortReady = true;
    h.setText(QStringLiteral("txtStationID"), QStringLiteral("1"));
}

DeviceTool::DeviceTool(const QString &device, std::int16_t rate)
    : port1("RX4418K_COM1", device.toLocal8Bit()) {
    seriallink::writeCommSet(h.settingsPath(), 1, rate);
    h.session.start();
}

} // namespace testsupport
