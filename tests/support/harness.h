#pragma once

#include "app/tool_session.h"
#include "fake_serial_component.h"
#include "link/port_component.h"
#include "link/qt_serial_component.h"
#include "recording_messages.h"
#include "scoped_env.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>

namespace testsupport {

// The text a control shows: a box's or label's text, a group's title, a list's current text.
QString shownText(QWidget *w);

// The tool's own wiring (window, handlers, bindings) over a given component, with message
// boxes recorded and comm.set in a temporary directory standing for the program's own.
class Harness {
public:
    explicit Harness(seriallink::SerialComponent &comm)
        : session(comm, &messages, dir.filePath(QStringLiteral("comm.set"))) {}

    window::MainWindow &window() { return session.window(); }
    seriallink::LinkState &state() { return session.state(); }
    QString settingsPath() const { return dir.filePath(QStringLiteral("comm.set")); }

    QLineEdit *edit(const QString &name) { return window().control<QLineEdit>(name); }
    QString text(const QString &name);
    void setText(const QString &name, const QString &text) { edit(name)->setText(text); }
    // A real mouse click on a button of the window.
    void click(const QString &name);
    // "red", "yellow" or "green": the lamp in front.
    QString frontLamp();
    platform::PeriodicTimer *timer2() { return &session.transactions().pollingTimer(); }
    // A tick of the polling timer: its query from the fields as the window shows them.
    void tick();

    QTemporaryDir dir;
    RecordingMessages messages;
    app::ToolSession session;
};

// The tool over the component double.
struct FakeTool {
    // An open port, ready to poll, with the station "1" that start-up would have set.
    void openAsAfterStartUp();

    FakeSerialComponent comm;
    Harness h{comm};
};

// The whole tool over QSerialPort: comm.set names port 1 at the given rate, port 1 is the
// given device, and start-up has run (so the port is open when the device is there).
struct DeviceTool {
    explicit DeviceTool(const QString &device, std::int16_t rate = 9600);

    ScopedEnv port1;
    seriallink::QtSerialComponent comm;
    Harness h{comm};
};

// The whole tool with port 1 standing for a gateway (tcp://HOST:PORT); start-up has run, so
// the connection is being made.
struct GatewayTool {
    explicit GatewayTool(const QString &address);
    QString lightTip();

    ScopedEnv port1;
    seriallink::PortComponent comm;
    Harness h{comm};
};

} // namespace testsupport
