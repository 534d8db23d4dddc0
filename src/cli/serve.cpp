#include "cli/serve.h"

#include "cli/commands.h"
#include "cli/first_line.h"
#include "cli/influx_writer.h"
#include "cli/line_choice.h"
#include "cli/line_config.h"
#include "cli/line_metrics.h"
#include "cli/metrics_server.h"
#include "cli/mqtt_publisher.h"
#include "cli/output.h"
#include "cli/sensor_client.h"
#include "cli/service_notifier.h"
#include "cli/stations.h"
#include "cli/watch.h"
#include "platform/signal_notifier.h"

#include <QCoreApplication>
#include <QFile>
#include <csignal>
#include <memory>

namespace cli {

namespace {

constexpr qint64 kLongestPassword = 4096;
// How long the end waits for InfluxDB to take the last lines, at most.
constexpr std::chrono::milliseconds kInfluxLastWait{1000};
// From a signal to the end, as watch has it: the reply in flight, the broker and InfluxDB
// share it.
constexpr std::chrono::milliseconds kEndBound{3000};

// The password's file, as --mqtt-password-file has it: its first line, from a regular file of
// at most 4096 bytes, never waited for.
std::optional<QString> readPassword(const QString &path, QString *why) {
    const FirstLine read = firstLineOf(path, kLongestPassword);
    if (!read.unreadable.isEmpty())
        *why = QCoreApplication::translate("cli", "cannot read mqtt-password-file %1: %2")
                   .arg(path, read.unreadable);
    else if (read.tooLong)
        *why = QCoreApplication::translate("cli", "mqtt-password-file %1 is longer than %2 bytes: "
                                                  "it holds the password on its first line")
                   .arg(path)
                   .arg(kLongestPassword);
    return read.line;
}

// A line run as a service, across reloads of its file.
class Service {
public:
    explicit Service(LineConfig config) : m_config(std::move(config)) {}

    int run() {
        platform::SignalNotifier hangUp({SIGHUP});
        QObject::connect(&hangUp, &platform::SignalNotifier::signalled, &hangUp,
                         [this] { reload(); });
        for (;;) {
            const int status = runLine();
            if (!m_next) {
                m_notifier.stopping();
                return status;
            }
            m_config = *std::exchange(m_next, std::nullopt);
            serviceLog(LogPriority::Notice,
                       QCoreApplication::translate("cli", "%1 read again").arg(m_config.path));
        }
    }

private:
    // One configuration's run, until a signal ends it, a reload replaces it or an output fails.
    int runLine() {
        Options options = m_config.options;
        options.watch.rowsToStandardOutput = false;
        options.watch.stationNames = m_config.names;
        if (!m_config.mqttPasswordFile.isEmpty() && options.watch.mqtt) {
            QString why;
            options.watch.mqtt->password = readPassword(m_config.mqttPasswordFile, &why);
            if (!options.watch.mqtt->password)
                return fail(kUsage, why);
        }
        Output out(false);
        int status = kDone;
        const auto line = chooseLine(options.port, options.baud, out, &status);
        if (!line)
            return status;
        if (!startMetrics())
            return kUsage;
        seriallink::PortComponent comm;
        if (!openLine(comm, *line))
            return fail(kPortNotOpen, QCoreApplication::translate("cli", "%1 did not open: %2")
                                          .arg(line->name(), comm.failureDetail()));
        seriallink::LinkState state;
        SensorClient client(comm, state);
        if (options.timeoutMs)
            client.engine().setReplyTime(std::chrono::milliseconds(*options.timeoutMs));
        serviceLog(LogPriority::Notice,
                   QCoreApplication::translate("cli", "polling %1 at %2 baud, stations %3")
                       .arg(line->name())
                       .arg(line->baud)
                       .arg(stationText(options)));
        if (!startInflux(line->name()))
            return kUsage;
        m_notifier.ready();
        WatchHooks hooks{[this](const Reading &reading) { noteReading(reading); },
                         [this] { m_notifier.alive(); },
                         [this](const MqttPublisher *mqtt) { m_mqtt = mqtt; },
                         [this] { beginEnd(); }};
        status = watchCommand(client, options, line->name(), out, hooks);
        if (m_influx) {
            m_influx->finish(influxLastWait());
            serviceLog(LogPriority::Info,
                       QCoreApplication::translate(
                           "cli", "influx: delivered %1, dropped %2, %3 undelivered at the end")
                           .arg(m_influx->delivered())
                           .arg(m_influx->dropped())
                           .arg(m_influx->queued()));
            m_influx.reset();
        }
        // Polls that failed are in the metrics and the rows; a service told to stop has done
        // what it was asked.
        return status == kNoGoodAnswer ? kDone : status;
    }

    static QString stationText(const Options &options) {
        QStringList stations;
        for (const int station : options.stations.isEmpty() ? QList<int>{1} : options.stations)
            stations << QString::number(station);
        return stations.join(u',');
    }

    bool startMetrics() {
        m_metrics.setNames(m_config.names);
        if (m_config.metricsAddress == m_metricsAddress)
            return true;
        m_server.reset();
        m_metricsAddress.clear();
        if (m_config.metricsAddress.isEmpty())
            return true;
        auto server = std::make_unique<MetricsServer>([this] {
            noteOutputs();
            return m_metrics.exposition(std::chrono::steady_clock::now());
        });
        QString why;
        if (!server->listen(m_config.metricsAddress, &why)) {
            serviceLog(LogPriority::Error, why);
            return false;
        }
        m_server = std::move(server);
        m_metricsAddress = m_config.metricsAddress;
        return true;
    }

    // A signal: the end has begun, and its bound counts from here. InfluxDB gets what is
    // queued at once, while the watch waits for the reply in flight and the broker.
    void beginEnd() {
        m_endingSince = std::chrono::steady_clock::now();
        if (m_influx)
            m_influx->sendNow();
    }

    // What is left of the end's bound after the watch has ended; the whole wait when it ended
    // by itself (its count reached, a reload).
    std::chrono::milliseconds influxLastWait() const {
        if (!m_endingSince)
            return kInfluxLastWait;
        const auto left = kEndBound - std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now() - *m_endingSince);
        return std::clamp(left, std::chrono::milliseconds(0), kInfluxLastWait);
    }

    // What the outputs have done, as of now.
    void noteOutputs() {
        if (m_mqtt)
            m_metrics.setOutput(QStringLiteral("mqtt"), m_mqtt->outstanding(), m_mqtt->delivered(),
                                m_mqtt->dropped());
        if (m_influx)
            m_metrics.setOutput(QStringLiteral("influx"), m_influx->queued(), m_influx->delivered(),
                                m_influx->dropped());
    }

    bool startInflux(const QString &port) {
        if (!m_config.influx)
            return true;
        m_influx = std::make_unique<InfluxWriter>(*m_config.influx, port);
        QString why;
        if (m_influx->start(&why))
            return true;
        serviceLog(LogPriority::Error, why);
        m_influx.reset();
        return false;
    }

    void noteReading(const Reading &reading) {
        m_metrics.add(reading);
        if (m_influx)
            m_influx->add(reading);
        if (reading.portGone != m_lineDown) {
            m_lineDown = reading.portGone;
            if (m_lineDown)
                m_metrics.portLost();
            else
                m_metrics.reconnected();
            serviceLog(m_lineDown ? LogPriority::Warning : LogPriority::Notice,
                       m_lineDown ? QCoreApplication::translate("cli", "the line went away: %1")
                                        .arg(reading.reason)
                                  : QCoreApplication::translate("cli", "the line is back"));
        }
    }

    // A file that does not read keeps the line as it runs.
    void reload() {
        m_notifier.reloading();
        auto read = readLineConfig(m_config.path);
        if (const QString *why = std::get_if<QString>(&read)) {
            serviceLog(
                LogPriority::Error,
                QCoreApplication::translate("cli", "%1; the line goes on as it was").arg(*why));
            m_notifier.ready();
            return;
        }
        m_next = std::get<LineConfig>(std::move(read));
        QCoreApplication::quit();
    }

    static int fail(int status, const QString &why) {
        serviceLog(LogPriority::Error, why);
        return status;
    }

    LineConfig m_config;
    std::optional<LineConfig> m_next;
    ServiceNotifier m_notifier;
    LineMetrics m_metrics;
    std::unique_ptr<MetricsServer> m_server;
    std::unique_ptr<InfluxWriter> m_influx;
    const MqttPublisher *m_mqtt = nullptr; // the watch's, while it runs
    std::optional<std::chrono::steady_clock::time_point> m_endingSince;
    QString m_metricsAddress;
    bool m_lineDown = false;
};

} // namespace

int serveCommand(const QStringList &arguments) {
    if (arguments.size() != 1 || arguments[0].startsWith(u'-')) {
        serviceLog(LogPriority::Error,
                   QCoreApplication::translate("cli", "usage: rx4418k serve CONFIG"));
        return kUsage;
    }
    auto read = readLineConfig(arguments[0]);
    if (const QString *why = std::get_if<QString>(&read)) {
        serviceLog(LogPriority::Error, *why);
        return kUsage;
    }
    return Service(std::get<LineConfig>(std::move(read))).run();
}

} // namespace cli
