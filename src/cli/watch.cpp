#include "cli/watch.h"

#include "cli/mqtt_publisher.h"
#include "cli/output.h"
#include "cli/sensor_client.h"
#include "cli/signal_deadline.h"
#include "cli/stations.h"
#include "cli/watch_rows.h"
#include "link/reopening.h"
#include "platform/periodic_timer.h"
#include "platform/signal_notifier.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <algorithm>
#include <csignal>

namespace cli {

namespace {

// One watch in progress: its rounds of polls, their rows and summary, and why it stopped.
class Watch {
public:
    Watch(SensorClient &client, const Options &options, const QString &port, Output &out,
          const WatchHooks &hooks)
        : m_client(client), m_options(options), m_out(out), m_hooks(hooks),
          m_stations(stationsOf(options)), m_rows(out, options, port, !options.stations.isEmpty()),
          m_round(client, m_stations), m_summary(m_stations, options.watch.periodMs) {}

    int run() {
        if (const int status = m_rows.open(); status != kDone)
            return status;
        if (m_hooks.mqtt)
            m_hooks.mqtt(m_rows.mqtt());
        platform::PeriodicTimer timer;
        QObject::connect(&timer, &platform::PeriodicTimer::timeout, &timer, [this] { poll(); });
#ifdef Q_OS_UNIX
        platform::SignalNotifier endSignals({SIGINT, SIGTERM});
#else
        platform::SignalNotifier endSignals({});
#endif
        QObject::connect(&endSignals, &platform::SignalNotifier::signalled, &endSignals,
                         [this] { endRequested(); });
        QTimer cutOff;
        cutOff.setSingleShot(true);
        cutOff.setTimerType(Qt::PreciseTimer); // early, it would cut off a reply still in time
        m_cutOffTimer = &cutOff;
        QObject::connect(&cutOff, &QTimer::timeout, &cutOff, [this] { endNow(); });
        // Taken after the handler above, which still gets each signal.
        const SignalDeadline deadline(kSignalBound);
        // A lost line is opened again while the watch goes on; its polls say "port lost".
        seriallink::Reopening reopening(m_client.line(), [] { return true; });
        m_round.setLineComingBack(
            [&reopening, this] { return reopening.lost() && m_client.line().opening(); });
        timer.setInterval(m_options.watch.periodMs);
        timer.start();
        // The first at once, the rest on the period; from inside the event loop, so that a
        // poll that ends at once can end the loop too.
        QTimer::singleShot(0, &timer, [this] { poll(); });
        QCoreApplication::exec();
        timer.stop();
        cutOff.stop();
        m_cutOffTimer = nullptr;
        m_round.setLineComingBack(nullptr);
        // Ended while the port is still gone: that is the error, said before the summary.
        if (m_status == kDone && reopening.lost())
            m_status = m_out.error(kPortNotOpen, m_lostReason);
        finish();
        if (m_hooks.mqtt)
            m_hooks.mqtt(nullptr);
        if (m_status != kDone)
            return m_status;
        return m_summary.good() == m_summary.polls() ? kDone : kNoGoodAnswer;
    }

private:
    static QList<int> stationsOf(const Options &options) {
        return options.stations.isEmpty() ? QList<int>{options.station.toInt()} : options.stations;
    }

    // --count counts periods: each polls every station once.
    bool countReached() const {
        return m_options.watch.count && m_rounds >= m_options.watch.count;
    }

    // A tick that finds the last round still going sends nothing: that round's period is
    // stretched, and the next round starts as soon as it ends.
    void poll() {
        if (m_status != kDone || countReached() || m_ending)
            return;
        if (m_round.busy()) {
            m_overran = true;
            return;
        }
        ++m_rounds;
        m_overran = false;
        m_roundStarted = std::chrono::steady_clock::now();
        m_round.start([this](const Reading &reading) { ended(reading); }, [this] { roundEnded(); });
    }

    void ended(const Reading &reading) {
        m_summary.add(reading);
        if (m_hooks.reading)
            m_hooks.reading(reading);
        if (reading.portGone)
            m_lostReason = reading.reason;
        if (!m_rows.add(reading))
            stop(m_rows.writeFailed());
    }

    void roundEnded() {
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - m_roundStarted);
        // The last round's ticks are not looked at once the count is reached: a round longer
        // than the period was stretched all the same.
        m_summary.roundEnded(took, m_overran || took.count() > m_options.watch.periodMs);
        if (m_hooks.roundEnded)
            m_hooks.roundEnded();
        if (m_status != kDone)
            return;
        if (countReached() || m_ending)
            QCoreApplication::quit();
        else if (m_overran) // from the event loop, once the engine is done with this round,
            QTimer::singleShot(0, &m_round, [this] {
                if (m_overran) // unless a tick has started the next one meanwhile
                    poll();
            });
    }

    // A signal: no new poll starts, and the one in flight has its reply counted when it comes
    // within the end's bound; a second signal, or the bound, ends the watch at once.
    void endRequested() {
        if (!m_ending && m_hooks.ending)
            m_hooks.ending();
        if (m_ending || !m_round.busy()) {
            endNow();
            return;
        }
        m_ending = true;
        m_endBy = std::chrono::steady_clock::now() + kEndBound;
        m_round.stop();
        m_cutOffTimer->start(kEndBound);
    }

    // The request still in flight is counted as cut off.
    void endNow() {
        m_ending = true;
        for (const Reading &reading : m_round.cutOff())
            ended(reading);
        QCoreApplication::quit();
    }

    // What is left of the end's bound for the broker, the whole wait when no signal came.
    std::chrono::milliseconds mqttWait() const {
        if (m_endBy == std::chrono::steady_clock::time_point{})
            return kMqttLastWait;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            m_endBy - std::chrono::steady_clock::now());
        return std::clamp(left, std::chrono::milliseconds(0), kMqttLastWait);
    }

    void stop(int why) {
        m_status = why;
        m_round.stop();
        QCoreApplication::quit();
    }

    // The summary on standard error (with --json also as one object on standard output) and,
    // with --mqtt, on PREFIX/status once the broker has what was queued.
    void finish() {
        QJsonObject summary = m_summary.json();
        MqttPublisher *mqtt = m_rows.mqtt();
        if (mqtt) {
            summary.insert(QStringLiteral("mqtt_dropped"), mqtt->dropped());
            mqtt->finish(QStringLiteral("status"),
                         QJsonDocument(summary).toJson(QJsonDocument::Compact), mqttWait());
            summary.insert(QStringLiteral("mqtt_delivered"), mqtt->delivered());
            summary.insert(QStringLiteral("mqtt_undelivered"), mqtt->outstanding());
        }
        QString text = m_summary.text();
        if (mqtt)
            text += QCoreApplication::translate("cli",
                                                "mqtt: delivered %1, dropped %2 while the broker "
                                                "was away, %3 undelivered at the end\n")
                        .arg(mqtt->delivered())
                        .arg(mqtt->dropped())
                        .arg(mqtt->outstanding());
        print(stderr, text);
        // Readings that never reached the broker are results not written, as a full disk's.
        if (mqtt && mqtt->outstanding() > 0 && m_status == kDone)
            m_status = m_out.error(
                kOutputFailed,
                QCoreApplication::translate("cli", "mqtt: %1 messages not delivered to the broker")
                    .arg(mqtt->outstanding()));
        if (m_out.json())
            m_out.data(
                QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("summary"), summary}})
                                      .toJson(QJsonDocument::Compact)) +
                u'\n');
    }

    // How long the end waits for the broker to take what is queued.
    static constexpr std::chrono::milliseconds kMqttLastWait{3000};
    // From a signal to the end: the reply in flight and the broker share it.
    static constexpr std::chrono::milliseconds kEndBound{3000};
    // How long after SIGINT or SIGTERM watch ends at the latest, whatever it is held in: the
    // end above and the summary fit in it.
    static constexpr std::chrono::seconds kSignalBound{5};

    SensorClient &m_client;
    const Options &m_options;
    Output &m_out;
    const WatchHooks &m_hooks;
    QList<int> m_stations;
    WatchRows m_rows;
    StationRound m_round;
    WatchSummary m_summary;
    long long m_rounds = 0;
    bool m_overran = false;
    std::chrono::steady_clock::time_point m_roundStarted;
    QString m_lostReason; // why the last poll found the port gone
    int m_status = kDone;
    bool m_ending = false;                         // a signal came
    std::chrono::steady_clock::time_point m_endBy; // set by a signal
    QTimer *m_cutOffTimer = nullptr;
};

} // namespace

int watchCommand(SensorClient &client, const Options &options, const QString &port, Output &out,
                 const WatchHooks &hooks) {
    return Watch(client, options, port, out, hooks).run();
}

} // namespace cli
