#pragma once

#include "cli/line_config.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>
#include <deque>

class QNetworkAccessManager;
class QNetworkReply;

namespace cli {

struct Reading;

// Readings written straight to InfluxDB over HTTP, in line protocol: 1.x's /write?db=NAME, or
// 2.x's /api/v2/write?org=ORG&bucket=BUCKET with the token from its file. Lines go in batches
// (every second, or sooner once a batch is full), gzip-compressed, one request at a time. A
// server error or a network failure keeps the batch and tries again later, waiting twice as
// long each time up to half a minute; a refusal (4xx) is logged once with InfluxDB's own
// message and its lines are dropped, as retrying cannot help. While InfluxDB is away the
// lines wait in a bounded queue; beyond it the oldest are dropped and counted.
class InfluxWriter final : public QObject {
    Q_OBJECT
public:
    static constexpr qsizetype kBatchLines = 1000;
    static constexpr std::chrono::milliseconds kBatchTime{1000};
    static constexpr std::chrono::milliseconds kLongestBackOff{30000};
    static constexpr qsizetype kQueueLimit = 100000;

    InfluxWriter(InfluxTarget target, QString port, QObject *parent = nullptr);
    ~InfluxWriter() override;

    // Reads the token, if there is one; false with why.
    bool start(QString *why);
    void add(const Reading &reading);
    // Sends what is queued now rather than at the batch's time.
    void sendNow() { send(); }
    // Sends what is queued and waits in the event loop, at most `wait`, until InfluxDB has it.
    void finish(std::chrono::milliseconds wait);

    long long queued() const { return qint64(m_queue.size()); }
    long long delivered() const { return m_delivered; }
    long long dropped() const { return m_dropped; }

private:
    void send();
    void sent(QNetworkReply *reply);
    void retryLater();

    InfluxTarget m_target;
    QString m_port;
    QByteArray m_token;
    QNetworkAccessManager *m_network;
    QNetworkReply *m_inFlight = nullptr;
    qsizetype m_inFlightLines = 0;
    std::deque<QByteArray> m_queue;
    QTimer m_batchTimer;
    std::chrono::milliseconds m_backOff{0};
    QByteArray m_lastRefusal;
    long long m_delivered = 0;
    long long m_dropped = 0;
};

// The bytes in gzip's format, as InfluxDB takes a body with Content-Encoding: gzip.
QByteArray gzipped(const QByteArray &bytes);

} // namespace cli
