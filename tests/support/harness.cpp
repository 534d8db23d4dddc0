/*
 * Drives the tool's window by control name and builds the set-ups that tests run it in. Harness
 * looks a control up, then reads what it shows or acts on it. DeviceTool and GatewayTool set the
 * variable for port 1 through their first member, before the component exists, then write comm.set
 * and only then start the session. FakeTool does not start the session in openAsAfterStartUp(); it
 * sets the open port and the station by hand.
 */
#include "harness.h"

#include "app/bindings.h"
#include "link/comm_set.h"
#include "window/control_names.h"

#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QTest>

namespace testsupport {

// The casts are tried in turn; a null pointer or a widget of another type passes them all and
// gives an empty string.
QString shownText(QWidget *w) {
    if (auto *box = qobject_cast<QGroupBox *>(w))
        return box->title();
    if (auto *label = qobject_cast<QLabel *>(w))
        return label->text();
    if (auto *line = qobject_cast<QLineEdit *>(w))
        return line->text();
    if (auto *plain = qobject_cast<QPlainTextEdit *>(w))
        return plain->toPlainText();
    if (auto *button = qobject_cast<QPushButton *>(w))
        return button->text();
    if (auto *combo = qobject_cast<QComboBox *>(w))
        return combo->currentText();
    return {};
}

QString Harness::text(const QString &name) {
    QWidget *widget = window().control(name);
    // A marker with the name in it, so that a missing control is not taken for one that shows
    // nothing.
    if (!widget)
        return QStringLiteral("<no control %1>").arg(name);
    return shownText(widget);
}

void Harness::click(const QString &name) {
    QPushButton *button = window().button(name);
    Q_ASSERT_X(button, "Harness::click", qPrintable(name));
    // isVisible() is also false while a parent or the window itself is hidden, so those clicks
    // take this route too.
    if (!button->isVisible()) {
        // Hidden rows exist in code only: reach their handler as the window would.
        button->click();
        return;
    }
    QTest::mouseClick(button, Qt::LeftButton);
}

QString Harness::frontLamp() {
    const QObjectList lamps = window().control(QStringLiteral("Picture2"))->children();
    // Qt keeps child widgets in stacking order and raise() moves one to the end, so the first lamp
    // met from the back is the one on top.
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
    session.transactions().pollingTick();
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

GatewayTool::GatewayTool(const QString &address) : port1("RX4418K_COM1", address.toLocal8Bit()) {
    seriallink::writeCommSet(h.settingsPath(), 1, 9600);
    h.session.start();
}

QString GatewayTool::lightTip() {
    return h.window().control(window::names::kRedLamp)->toolTip();
}

} // namespace testsupport
