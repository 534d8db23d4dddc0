// The floor for the window's cost per poll: the tool's own window, with no port and no engine,
// making exactly the changes on screen that the window makes at each poll of the instant
// virtual sensor, from a precise 50 ms timer: the poll counter, the yellow lamp raised, the
// receive box's reply line, the value box, the reply counter, the green lamp raised back; the
// send box's echo, the same at every poll, is put in only when it differs. All of one tick is
// changed before the window paints, as the tool's repaint hold has it paint once a poll, and
// the light is painted as the window paints it: only when the lamp in front has changed. The
// texts are renewed as the window renews them, the changed characters alone repainted.
//
//   window-floor [--seconds S]   CPU per tick over S seconds (default 30) after two of warm-up
//   window-floor --ticks N       N ticks, then exit: for an instruction count
#include "codec/crc16.h"
#include "codec/hex_text.h"
#include "window/control_names.h"
#include "window/main_window.h"
#include "window/status_light.h"
#include "window/text_renewal.h"

#include "cpu_per_tick.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <cstdio>

namespace {

// The one-register reply of the sensor, its checksum filled, for a reading.
QByteArray replyOf(int reading) {
    QByteArray reply("\x01\x03\x02", 3);
    reply.append(char(reading >> 8)).append(char(reading & 0xFF));
    const codec::CrcBytes crc = codec::Crc16(
        {reinterpret_cast<const std::uint8_t *>(reply.constData()), std::size_t(reply.size())});
    return reply.append(char(crc.low)).append(char(crc.high));
}

// The controls a poll changes, and the changes of one tick.
class Poll {
public:
    explicit Poll(window::MainWindow &w)
        : m_pollCounter(w.control<QLabel>(window::names::kPollCounter)),
          m_replyCounter(w.control<QLabel>(window::names::kReplyCounter)),
          m_yellowLamp(w.control(window::names::kYellowLamp)),
          m_greenLamp(w.control(window::names::kGreenLamp)),
          m_light(*w.control(window::names::kRedLamp), *m_yellowLamp, *m_greenLamp),
          m_commandBox(w.control<QLineEdit>(window::names::kCommandBox)),
          m_receiveBox(w.control<QPlainTextEdit>(window::names::kReceiveBox)),
          m_valueBox(w.control<QLineEdit>(window::names::valueBox(0))) {}

    void tick() {
        ++m_polls;
        window::renewText(*m_pollCounter, QString::number(m_polls));
        m_light.raise(*m_yellowLamp);
        if (m_commandBox->text() != kEcho)
            m_commandBox->setText(kEcho);
        // A reading a little off the last one, as daylight with noise gives.
        const int reading = 1200 + int((m_polls * 7919) % 97);
        window::renewText(*m_receiveBox, codec::dumpText(replyOf(reading)));
        window::renewText(*m_valueBox, QString::number(reading));
        window::renewText(*m_replyCounter, QString::number(m_polls));
        m_light.raise(*m_greenLamp);
        m_light.paint();
    }

private:
    inline static const QString kEcho = QStringLiteral("01 03 00 00 00 01 84 0A ");
    QLabel *m_pollCounter;
    QLabel *m_replyCounter;
    QWidget *m_yellowLamp;
    QWidget *m_greenLamp;
    window::StatusLight m_light;
    QLineEdit *m_commandBox;
    QPlainTextEdit *m_receiveBox;
    QLineEdit *m_valueBox;
    long long m_polls = 0;
};

} // namespace

int main(int argc, char *argv[]) {
    if (!qEnvironmentVariableIsSet("QT_NO_GLIB"))
        qputenv("QT_NO_GLIB", "1"); // as the tool runs
    QApplication application(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("The window's floor: its changes per poll."));
    parser.addHelpOption();
    const QCommandLineOption secondsOption(QStringLiteral("seconds"),
                                           QStringLiteral("Measure CPU over S seconds."),
                                           QStringLiteral("S"), QStringLiteral("30"));
    const QCommandLineOption ticksOption(
        QStringLiteral("ticks"), QStringLiteral("Run N ticks, then exit."), QStringLiteral("N"));
    parser.addOptions({secondsOption, ticksOption});
    if (!parser.parse(QCoreApplication::arguments())) {
        std::fprintf(stderr, "window-floor: %s\n", qPrintable(parser.errorText()));
        return 2;
    }
    if (parser.isSet(QStringLiteral("help")))
        parser.showHelp(0);
    bool ok = true;
    const int seconds = parser.value(secondsOption).toInt(&ok);
    const int ticks = parser.isSet(ticksOption) ? parser.value(ticksOption).toInt(&ok) : 0;
    if (!ok || seconds < 1 || ticks < 0) {
        std::fprintf(stderr, "window-floor: --seconds and --ticks take a positive number\n");
        return 2;
    }

    window::MainWindow w;
    // As the window stands while it polls: the period typed in, the focus on "开始" clicked.
    w.control<QLineEdit>(window::names::kPeriodField)->setText(QStringLiteral("50"));
    w.centreOnScreen();
    w.show();
    w.button(window::names::kPollButton)->setFocus();
    Poll poll(w);

    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(50);
    int ticked = 0;
    QObject::connect(&tick, &QTimer::timeout, &w, [&] {
        poll.tick();
        if (++ticked == ticks)
            QCoreApplication::quit();
    });
    tick.start();
    if (ticks > 0)
        return application.exec();

    bench::reportCpuPerTick(&w, seconds);
    return application.exec();
}
