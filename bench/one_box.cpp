// The floor for the window's CPU per poll: the one thing the window must do at every poll,
// alone. One line edit with the value box's size, font and alignment, its text renewed from a
// precise 50 ms timer with a reading that changes as the virtual sensor's daylight does.
// Prints its CPU per tick over SECONDS (default 30) after two seconds of warming up, counted
// as the benchmark counts the tool's: CPU seconds of the process over the run, per 50 ms.
#include "window/control_table.h"
#include "window/fonts.h"

#include "cpu_per_tick.h"

#include <QApplication>
#include <QLineEdit>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

const window::ControlRow &valueBoxRow() {
    const auto table = window::controlTable();
    return *std::find_if(table.begin(), table.end(), [](const window::ControlRow &row) {
        return std::strcmp(row.name, "txtValue(0)") == 0;
    });
}

} // namespace

int main(int argc, char *argv[]) {
    if (!qEnvironmentVariableIsSet("QT_NO_GLIB"))
        qputenv("QT_NO_GLIB", "1"); // as the tool runs
    QApplication application(argc, argv);
    const int seconds = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 30;
    window::installFontSubstitutes();
    const window::ControlRow &row = valueBoxRow();
    QLineEdit box(QStringLiteral("0"));
    box.setFont(window::valueFont());
    box.setAlignment(Qt::AlignCenter);
    box.resize(window::px(row.width), window::px(row.height));
    // The window's value box is not where the focus is while it polls (the operator clicked a
    // button): no focus frame, no blinking cursor, as there.
    box.setFocusPolicy(Qt::NoFocus);
    box.show();

    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(50);
    long long ticks = 0;
    QObject::connect(&tick, &QTimer::timeout, &box, [&box, &ticks] {
        // A reading a little off the last one, as daylight with noise gives.
        box.setText(QString::number(1200 + (++ticks * 7919) % 97));
    });
    tick.start();

    bench::reportCpuPerTick(&box, seconds);
    return application.exec();
}
