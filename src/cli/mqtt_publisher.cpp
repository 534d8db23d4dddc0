#include "cli/mqtt_publisher.h"
#include <QCoreApplication>
#include <QEventLoop>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mosquitto.h>
#include <mutex>
#include <unistd.h>
#include <utility>

namespace cli {

namespace {

constexpr int kKeepAliveSeconds = 30;
// libmosquitto's own limit of messages sent and not yet acknowledged; the rest wait here,
// where the queue's bound and its drops are counted.
constexpr std::size_t kInFlight = 20;
// How long one turn of the network thread waits on its socket: also how soon it sees that it
// is to stop.
constexpr int kLoopMs = 100;
// Failed attempts are retried after 1 s, 2 s, 3 s … and at least every 30 s.
constexpr int kRetryMaxSeconds = 30;
// The part of the end's wait kept for the DISCONNECT and the thread's own end.
constexpr std::chrono::milliseconds kStopBound{300};

} // namespace

// What the publisher and its network thread share. The thread keeps it alive, so a thread
// left behind at the end still finds it; the publisher is reached only through `owner`,
// cleared under the lock when the publisher stops the thread.
struct MqttNetwork {
    mosquitto *client = nullptr;
    std::mutex mutex;
    std::condition_variable changed;
    MqttPublisher *owner = nullptr;
    bool stopping = false;
    bool ended = false;
    bool reached = false; // a connection was accepted since the last failure
    bool live = false;    // accepted and not ended

    // f(owner) on the owner's thread, unless the owner has gone.
    template <typename F> void hand(F f) {
        const std::lock_guard lock(mutex);
        if (owner)
            QMetaObject::invokeMethod(
                owner, [publisher = owner, f] { f(publisher); }, Qt::QueuedConnection);
    }
    bool stopRequested() {
        const std::lock_guard lock(mutex);
        return stopping;
    }
    bool isLive() {
        const std::lock_guard lock(mutex);
        return live;
    }
    bool takeReached() {
        const std::lock_guard lock(mutex);
        return std::exchange(reached, false);
    }
    // False when told to stop meanwhile.
    bool pause(std::chrono::seconds delay) {
        std::unique_lock lock(mutex);
        return !changed.wait_for(lock, delay, [this] { return stopping; });
    }
    void end() {
        const std::lock_guard lock(mutex);
        ended = true;
        changed.notify_all();
    }
    // True when the thread has ended within `bound`.
    bool stop(std::chrono::milliseconds bound) {
        std::unique_lock lock(mutex);
        stopping = true;
        owner = nullptr;
        changed.notify_all();
        return changed.wait_for(lock, bound, [this] { return ended; });
    }
};

namespace {

// The port written in the URL, when it is outside what a port can be (QUrl says only that the
// URL is not valid): mqtt://HOST:PORT/… with a number 0 or above 65535.
bool portOutOfRange(const QString &url) {
    static const QRegularExpression written(QStringLiteral(R"(^mqtt://[^/?#]*:(\d+)(?:[/?#]|$))"));
    const QRegularExpressionMatch match = written.match(url);
    if (!match.hasMatch())
        return false;
    bool number = false;
    const qlonglong port = match.captured(1).toLongLong(&number);
    return !number || port < 1 || port > 65535;
}

// Why PREFIX cannot begin a topic, or empty when it can. prefix: the path's bytes, decoded.
// The library would refuse such topics only when publishing, each message then kept as
// undelivered forever; cut at a NUL, it would publish elsewhere.
QString topicFault(const QByteArray &prefix) {
    if (prefix.contains('\0'))
        return QCoreApplication::translate("cli", "a NUL character (%00)");
    if (prefix.contains('#') || prefix.contains('+'))
        return QCoreApplication::translate("cli", "the wildcards # and +");
    if (mosquitto_validate_utf8(prefix.constData(), int(prefix.size())) != MOSQ_ERR_SUCCESS)
        return QCoreApplication::translate("cli",
                                           "anything but UTF-8 text without control characters");
    // Its longest topic is PREFIX/status or PREFIX/<station>.
    const QByteArray longest = prefix + "/status";
    if (mosquitto_pub_topic_check2(longest.constData(), std::size_t(longest.size())) !=
        MOSQ_ERR_SUCCESS)
        return QCoreApplication::translate("cli", "more than 65535 bytes");
    return {};
}

} // namespace

std::optional<MqttTarget> mqttTarget(const QString &url, QString *why) {
    const QString form = QCoreApplication::translate("cli", "mqtt://HOST[:PORT]/TOPIC-PREFIX");
    const QUrl parsed(url, QUrl::StrictMode);
    if (url.startsWith(u"mqtt://") && portOutOfRange(url)) {
        *why =
            QCoreApplication::translate("cli", "--mqtt: the port must be 1 to 65535: %1").arg(form);
        return std::nullopt;
    }
    if (!parsed.isValid() || parsed.scheme() != u"mqtt" || parsed.host().isEmpty()) {
        *why = QCoreApplication::translate("cli", "--mqtt takes %1").arg(form);
        return std::nullopt;
    }
    if (!parsed.password().isEmpty()) {
        *why = QCoreApplication::translate(
            "cli", "no password in --mqtt (every user of the machine sees the command "
                   "line): use --mqtt-password-file or RX4418K_MQTT_PASSWORD");
        return std::nullopt;
    }
    // A # or ? written in the prefix ends it as a URL; as a topic they would be a wildcard and
    // part of its name, so neither is dropped without a word.
    if (parsed.hasFragment() || parsed.hasQuery()) {
        *why = QCoreApplication::translate("cli", "--mqtt: a topic prefix cannot hold %1: %2")
                   .arg(parsed.hasFragment()
                            ? QCoreApplication::translate("cli", "the wildcards # and +")
                            : QCoreApplication::translate("cli", "a query (?…)"),
                        form);
        return std::nullopt;
    }
    MqttTarget target;
    target.host = parsed.host();
    target.port = parsed.port(1883);
    target.user = parsed.userName();
    QByteArray prefix =
        QByteArray::fromPercentEncoding(parsed.path(QUrl::FullyEncoded).toLatin1()).mid(1);
    while (prefix.endsWith('/'))
        prefix.chop(1);
    if (prefix.isEmpty()) {
        *why = QCoreApplication::translate("cli", "--mqtt needs a topic prefix: %1").arg(form);
        return std::nullopt;
    }
    if (const QString fault = topicFault(prefix); !fault.isEmpty()) {
        *why = QCoreApplication::translate("cli", "--mqtt: a topic prefix cannot hold %1: %2")
                   .arg(fault, form);
        return std::nullopt;
    }
    target.prefix = QString::fromUtf8(prefix);
    return target;
}

MqttPublisher::MqttPublisher(MqttTarget target) : m_target(std::move(target)) {}

// One publisher a process: the library lives as long as it does, and leaves nothing behind,
// unless its thread is still stuck at the end: then the client and the library stay as they
// are for the thread, and go with the process.
MqttPublisher::~MqttPublisher() {
    stopNetwork(kStopBound);
    if (m_threadLeft)
        return;
    if (m_client)
        mosquitto_destroy(m_client);
    if (m_libraryStarted)
        mosquitto_lib_cleanup();
}

// Never waits longer than `bound` for the thread, whatever it is stuck in.
void MqttPublisher::stopNetwork(std::chrono::milliseconds bound) {
    if (!m_thread.joinable())
        return;
    mosquitto_disconnect(m_client);
    if (m_network->stop(bound)) {
        m_thread.join();
    } else {
        m_thread.detach();
        m_threadLeft = true;
    }
}

// Each turn serves the socket; a connection that failed or ended is tried again after a
// pause growing by a second each time, always without blocking (mosquitto_reconnect_async),
// so that the thread sees a stop within a turn. At a stop it goes on only while it has a
// DISCONNECT to send on a live connection.
void MqttPublisher::runNetwork(const std::shared_ptr<MqttNetwork> &network) {
    int failures = 0;
    for (;;) {
        const int rc = mosquitto_loop(network->client, kLoopMs, 1);
        if (network->stopRequested() && (rc != MOSQ_ERR_SUCCESS || !network->isLive() ||
                                         !mosquitto_want_write(network->client)))
            break;
        if (rc == MOSQ_ERR_SUCCESS)
            continue;
        if (network->takeReached())
            failures = 0;
        network->hand([](MqttPublisher *publisher) { publisher->notReached(); });
        failures = std::min(failures + 1, kRetryMaxSeconds);
        if (!network->pause(std::chrono::seconds(failures)))
            break;
        mosquitto_reconnect_async(network->client);
    }
    network->end();
}

bool MqttPublisher::start(QString *why) {
    m_libraryStarted = mosquitto_lib_init() == MOSQ_ERR_SUCCESS;
    const QByteArray id = "rx4418k-" + QByteArray::number(qint64(::getpid()));
    m_network = std::make_shared<MqttNetwork>();
    m_network->owner = this;
    m_client = mosquitto_new(id.constData(), true, m_network.get());
    if (!m_client) {
        *why = QCoreApplication::translate("cli", "mqtt: no client: %1")
                   .arg(QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    mosquitto_connect_callback_set(m_client, &MqttPublisher::onConnect);
    mosquitto_disconnect_callback_set(m_client, &MqttPublisher::onDisconnect);
    mosquitto_publish_callback_set(m_client, &MqttPublisher::onPublish);
    // This object's thread publishes while the network thread serves the socket.
    mosquitto_threaded_set(m_client, true);
    if (!m_target.user.isEmpty()) {
        const QByteArray user = m_target.user.toUtf8();
        const QByteArray password = m_target.password.value_or(QString()).toUtf8();
        mosquitto_username_pw_set(m_client, user.constData(),
                                  m_target.password ? password.constData() : nullptr);
    }
    m_network->client = m_client;
    // The first attempt here, the rest on the thread. Only the first name lookup happens here,
    // before the first poll.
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
    m_thread = std::thread(&MqttPublisher::runNetwork, m_network);
    return true;
}

// The callbacks run on the network thread: each is handed to this object's thread as it is.
void MqttPublisher::onConnect(mosquitto *, void *network, int rc) {
    auto *shared = static_cast<MqttNetwork *>(network);
    if (rc == 0) {
        const std::lock_guard lock(shared->mutex);
        shared->reached = shared->live = true;
    }
    shared->hand([rc](MqttPublisher *publisher) { publisher->connectedNow(rc); });
}

void MqttPublisher::onDisconnect(mosquitto *, void *network, int rc) {
    auto *shared = static_cast<MqttNetwork *>(network);
    {
        const std::lock_guard lock(shared->mutex);
        shared->live = false;
    }
    shared->hand([rc](MqttPublisher *publisher) { publisher->disconnectedNow(rc); });
}

void MqttPublisher::onPublish(mosquitto *, void *network, int mid) {
    static_cast<MqttNetwork *>(network)->hand(
        [mid](MqttPublisher *publisher) { publisher->acknowledged(mid); });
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
        notReached();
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

// An attempt that failed or a connection that ended; the network thread tries again. Said
// only until a first connection: a lost one has said so already.
void MqttPublisher::notReached() {
    if (m_connected || m_everConnected)
        return;
    const QString text =
        QCoreApplication::translate("cli", "mqtt: %1:%2 not reached yet; trying again")
            .arg(m_target.host)
            .arg(m_target.port);
    // A broker that refused was reached: "not reached" would send the reader elsewhere.
    if (!m_refused && text != m_lastNote)
        Q_EMIT note(m_lastNote = text);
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
    const std::chrono::milliseconds stopBound = std::min(wait, kStopBound);
    if (outstanding() > 0 && m_thread.joinable()) {
        QEventLoop loop;
        QTimer::singleShot(wait - stopBound, &loop, &QEventLoop::quit);
        connect(this, &MqttPublisher::drained, &loop, &QEventLoop::quit);
        loop.exec();
    }
    stopNetwork(stopBound);
}

} // namespace cli
