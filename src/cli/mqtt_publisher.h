#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <chrono>
#include <deque>
#include <map>
#include <optional>

struct mosquitto;

// Readings to an MQTT broker, for Home Assistant, Node-RED or a SCADA that listens there.
namespace cli {

// Where to publish: --mqtt mqtt://HOST[:PORT]/TOPIC-PREFIX, with --mqtt-user and the password
// from a file or the environment.
struct MqttTarget {
    QString host;
    int port = 1883;
    QString prefix; // the topics are PREFIX/<station> and PREFIX/status
    QString user;
    std::optional<QString> password;
    int queueLimit = 10000; // readings kept while the broker is away
};

// The host, port and topic prefix of the URL; empty, with why, when it is not such a URL. A
// password in the URL is refused: the command line is visible to every user of the machine.
std::optional<MqttTarget> mqttTarget(const QString &url, QString *why);

// Publishes at QoS 1 with libmosquitto's own network thread (mosquitto_loop_start): it
// connects, keeps the connection alive and reconnects by itself when the broker restarts,
// and never holds up the event loop the polls run in. Its callbacks are handed to this
// object's thread, where all the bookkeeping happens. Messages wait in a queue of their own
// while the broker is away; when the queue is full the oldest is dropped and counted.
// One a process (it starts and ends the library).
class MqttPublisher : public QObject {
    Q_OBJECT
public:
    explicit MqttPublisher(MqttTarget target);
    ~MqttPublisher() override;

    // Starts the network thread and the first connection attempt; false with why when the
    // library refuses (not when the broker is away: that is retried).
    bool start(QString *why);
    // PREFIX/<suffix>; the payload as given.
    void publish(const QString &suffix, const QByteArray &payload);
    // Publishes the last message and waits in the event loop, at most `wait`, until the broker
    // has acknowledged everything queued.
    void finish(const QString &suffix, const QByteArray &payload, std::chrono::milliseconds wait);

    long long delivered() const { return m_delivered; }
    long long dropped() const { return m_dropped; }
    // Queued or sent and not acknowledged.
    long long outstanding() const { return qint64(m_queue.size() + m_inFlight.size()); }
    bool connected() const { return m_connected; }

Q_SIGNALS:
    // The connection came or went, in words for standard error.
    void note(const QString &text);
    void drained();

private:
    struct Message {
        QByteArray topic, payload;
    };
    static void onConnect(mosquitto *, void *self, int rc);
    static void onDisconnect(mosquitto *, void *self, int rc);
    static void onPublish(mosquitto *, void *self, int mid);
    void connectedNow(int rc);
    void disconnectedNow(int rc);
    void acknowledged(int mid);
    void sendQueued();

    MqttTarget m_target;
    mosquitto *m_client = nullptr;
    bool m_connected = false;
    bool m_everConnected = false;
    bool m_refused = false; // the broker answered the last try and said no (a login, say)
    bool m_threadRunning = false;
    bool m_libraryStarted = false;
    std::deque<Message> m_queue;       // not yet handed to the library
    std::map<int, Message> m_inFlight; // handed over, awaiting the broker's PUBACK
    long long m_delivered = 0, m_dropped = 0;
    QString m_lastNote;
};

} // namespace cli
