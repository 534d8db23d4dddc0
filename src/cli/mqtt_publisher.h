#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <thread>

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

struct MqttNetwork;

// Publishes at QoS 1 from a network thread of its own that connects, keeps the connection
// alive and reconnects when the broker restarts, and never holds up the event loop the polls
// run in. Its connection attempts never block (libmosquitto's own thread would reconnect with
// a blocking connect, stuck for minutes on an address that drops them), so the thread can be
// stopped at the end within a bound; one still stuck after it (a name lookup that hangs) is
// left behind rather than waited for. Its callbacks are handed to this object's thread, where
// all the bookkeeping happens. Messages wait in a queue of their own while the broker is
// away; when the queue is full the oldest is dropped and counted.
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
    // Publishes the last message, waits in the event loop until the broker has acknowledged
    // everything queued, then disconnects and stops the network thread: all of it within
    // `wait`. What is not acknowledged by then stays outstanding.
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
    static void onConnect(mosquitto *, void *network, int rc);
    static void onDisconnect(mosquitto *, void *network, int rc);
    static void onPublish(mosquitto *, void *network, int mid);
    static void runNetwork(const std::shared_ptr<MqttNetwork> &network);
    void connectedNow(int rc);
    void disconnectedNow(int rc);
    void notReached();
    void acknowledged(int mid);
    void sendQueued();
    void stopNetwork(std::chrono::milliseconds bound);

    MqttTarget m_target;
    mosquitto *m_client = nullptr;
    bool m_connected = false;
    bool m_everConnected = false;
    bool m_refused = false; // the broker answered the last try and said no (a login, say)
    std::shared_ptr<MqttNetwork> m_network; // shared with the thread, which may outlive this
    std::thread m_thread;
    bool m_threadLeft = false; // still running at the end: the client is its to keep
    bool m_libraryStarted = false;
    std::deque<Message> m_queue;       // not yet handed to the library
    std::map<int, Message> m_inFlight; // handed over, awaiting the broker's PUBACK
    long long m_delivered = 0, m_dropped = 0;
    QString m_lastNote;
};

} // namespace cli
