#include "cli/mqtt_publisher.h"
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <QUrl>
#include <cerrno>
#include <cstring>
#include <mosquitto.h>
#include <unistd.h>

namespace cli {

namespace {

constexpr int kKeepAliveSeconds = 30;
// libmosquitto's own limit of messages sent and not yet acknowledged; the rest wait here,
// where the queue's bound and its drops are counted.
constexpr std::size_t kInFlight = 20;

} // namespace

std::optional<MqttTarget> mqttTarget(const QString &url, QString *why) {
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid() || parsed.scheme() != u"mqtt" || parsed.host().isEmpty()) {
        *why = QCoreApplication::translate("cli", "--mqtt takes mqtt://HOST[:PORT]/TOPIC-PREFIX");
        return std::nullopt;
    }
    if (!parsed.password().isEmpty()) {
        *why = QCoreApplication::translate(
            "cli", "no password in --mqtt (every user of the machine sees the command "
                   "line): use --mqtt-password-file or RX4418K_MQTT_PASSWORD");
        return std::nullopt;
    }
    MqttTarget target;
    target.host = parsed.host();
    target.port = parsed.port(1883);
    target.user = parsed.userName();
    target.prefix = parsed.path().mid(1);
    while (target.prefix.endsWith(u'/'))
        target.prefix.chop(1);
    if (target.prefix.isEmpty() || target.prefix.contains(u'#') || target.prefix.contains(u'+')) {
        *why = QStringLiteral("--mqtt needs a topic prefix without wildcards: "
                              "mqtt://HOST[:PORT]/TOPIC-PREFIX");
        return std::nullopt;
    }
    return target;
}

MqttPublisher::MqttPublisher(MqttTarget target) : m_target(std::move(target)) {}

// One publisher a process: the library lives as long as it does, and leaves nothing behind.
MqttPublisher::~MqttPublisher() {
    if (m_client) {
        if (m_threadRunning) {
            mosquitto_disconnect(m_client);
            mosquitto_loop_stop(m_client, false);
        }
        mosquitto_destroy(m_client);
    }
    if (m_libraryStarted)
        mosquitto_lib_cleanup();
}

bool MqttPublisher::start(QString *why) {
    m_libraryStarted = mosquitto_lib_init() == MOSQ_ERR_SUCCESS;
    const QByteArray id = "rx4418k-" + QByteArray::number(qint64(::getpid()));
    m_client = mosquitto_new(id.constData(), true, this);
    if (!m_client) {
        *why = QCoreApplication::translate("cli", "mqtt: no client: %1")
                   .arg(QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    mosquitto_connect_callback_set(m_client, &MqttPublisher::onConnect);
    mosquitto_disconnect_callback_set(m_client, &MqttPublisher::onDisconnect);
    mosquitto_publish_callback_set(m_client, &MqttPublisher::onPublish);
    mosquitto_reconnect_delay_set(m_client, 1, 30, false);
    if (!m_target.user.isEmpty()) {
        const QByteArray user = m_target.user.toUtf8();
        const QByteArray password = m_target.password.value_or(QString()).toUtf8();
        mosquitto_username_pw_set(m_client, user.constData(),
                                  m_target.password ? password.constData() : nullptr);
    }
    // The thread first: once it runs, it makes every connection after this first attempt, a
    // failed one too. Only the first name lookup happens here, before the first poll.
    const int thread = mosquitto_loop_start(m_client);
    if (thread != MOSQ_ERR_SUCCESS) {
        *why = QCoreApplication::translate("cli", "mqtt: %1")
                   .arg(QString::fromUtf8(mosquitto_strerror(thread)));
        return false;
    }
    m_threadRunning = true;
    const QByteArray host = m_target.host.toUtf8();
    const int connected =
        mosquitto_connect_async(m_client, host.constData(), m_target.port, kKeepAliveSeconds);
    if (connected == MOSQ_ERR_INVAL) {
        *why = QCoreApplication::translate("cli", "mqtt: %1:%2: %3")
                   .arg(m_target.host)
                   .arg(m_target.port)
                   .arg(QString::fromUtf8(mosquitto_strerror(connected)));
        return false;
    }
    if (connected != MOSQ_ERR_SUCCESS)
        Q_EMIT note(m_lastNote = QCoreApplication::translate(
                                     "cli", "mqtt: %1:%2 not reached yet (%3); trying again")
                                     .arg(m_target.host)
                                     .arg(m_target.port)
                                     .arg(QString::fromUtf8(mosquitto_strerror(connected))));
    return true;
}

// The callbacks run on the library's thread: each is handed to this object's thread as it is.
void MqttPublisher::onConnect(mosquitto *, void *self, int rc) {
    auto *publisher = static_cast<MqttPublisher *>(self);
    QMetaObject::invokeMethod(
        publisher, [publisher, rc] { publisher->connectedNow(rc); }, Qt::QueuedConnection);
}

void MqttPublisher::onDisconnect(mosquitto *, void *self, int rc) {
    auto *publisher = static_cast<MqttPublisher *>(self);
    QMetaObject::invokeMethod(
        publisher, [publisher, rc] { publisher->disconnectedNow(rc); }, Qt::QueuedConnection);
}

void MqttPublisher::onPublish(mosquitto *, void *self, int mid) {
    auto *publisher = static_cast<MqttPublisher *>(self);
    QMetaObject::invokeMethod(
        publisher, [publisher, mid] { publisher->acknowledged(mid); }, Qt::QueuedConnection);
}

void MqttPublisher::connectedNow(int rc) {
    if (rc != 0) {
        const QString text =
            QCoreApplication::translate("cli", "mqtt: %1:%2 refused the connection: %3")
                .arg(m_target.host)
                .arg(m_target.port)
                .arg(QString::fromUtf8(mosquitto_connack_string(rc)));
        m_refused = true;
        if (text != m_lastNote)
            Q_EMIT note(m_lastNote = text);
        return;
    }
    m_connected = true;
    m_refused = false;
    // Said when something was said before: that it was lost, or not reached yet.
    if (!m_lastNote.isEmpty())
        Q_EMIT note(m_lastNote =
                        (m_everConnected
                             ? QCoreApplication::translate("cli", "mqtt: connected again to %1:%2")
                             : QCoreApplication::translate("cli", "mqtt: connected to %1:%2"))
                            .arg(m_target.host)
                            .arg(m_target.port));
    m_everConnected = true;
    sendQueued();
}

void MqttPublisher::disconnectedNow(int rc) {
    if (!m_connected) {
        // A first connection that failed; the network thread tries again.
        const QString text =
            QCoreApplication::translate("cli", "mqtt: %1:%2 not reached yet; trying again")
                .arg(m_target.host)
                .arg(m_target.port);
        // A broker that refused was reached: "not reached" would send the reader elsewhere.
        if (!m_everConnected && !m_refused && text != m_lastNote)
            Q_EMIT note(m_lastNote = text);
        return;
    }
    m_connected = false;
    // Sent and unacknowledged messages stay with the library, which sends them again on the
    // next connection; new ones wait in the queue.
    if (rc != 0)
        Q_EMIT note(m_lastNote = QCoreApplication::translate(
                                     "cli", "mqtt: lost %1:%2; readings are queued (at most "
                                            "%3) until it is back")
                                     .arg(m_target.host)
                                     .arg(m_target.port)
                                     .arg(m_target.queueLimit));
}

void MqttPublisher::acknowledged(int mid) {
    if (m_inFlight.erase(mid) == 0)
        return;
    ++m_delivered;
    sendQueued();
    if (outstanding() == 0)
        Q_EMIT drained();
}

void MqttPublisher::publish(const QString &suffix, const QByteArray &payload) {
    if (outstanding() >= m_target.queueLimit) {
        ++m_dropped;
        if (m_queue.empty())
            return; // everything kept is already with the broker's connection
        m_queue.pop_front();
    }
    m_queue.push_back({(m_target.prefix + u'/' + suffix).toUtf8(), payload});
    sendQueued();
}

void MqttPublisher::sendQueued() {
    while (m_connected && m_client && !m_queue.empty() && m_inFlight.size() < kInFlight) {
        Message message = std::move(m_queue.front());
        m_queue.pop_front();
        int mid = 0;
        const int rc =
            mosquitto_publish(m_client, &mid, message.topic.constData(),
                              int(message.payload.size()), message.payload.constData(), 1, false);
        if (rc != MOSQ_ERR_SUCCESS) {
            // The connection went before the callback said so: keep it for the next one.
            m_queue.push_front(std::move(message));
            return;
        }
        m_inFlight.emplace(mid, std::move(message));
    }
}

void MqttPublisher::finish(const QString &suffix, const QByteArray &payload,
                           std::chrono::milliseconds wait) {
    publish(suffix, payload);
    if (outstanding() == 0 || !m_threadRunning)
        return;
    QEventLoop loop;
    QTimer::singleShot(wait, &loop, &QEventLoop::quit);
    connect(this, &MqttPublisher::drained, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace cli
