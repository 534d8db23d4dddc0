/*
 * Delivers readings to InfluxDB in compressed batches, one request at a time. add() appends to
 * m_queue and either sends or starts m_batchTimer; send() posts the front of the queue without
 * removing it, and sent() erases those lines once the server has taken or refused them. A server
 * that fails or does not answer leaves them queued under a growing wait. start() has to come
 * before the first add() where a token is needed, and finish() makes a last attempt within a time
 * limit.
 */
#include "cli/influx_writer.h"

#include "cli/first_line.h"
#include "cli/influx.h"
#include "cli/service_notifier.h"
#include "cli/stations.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <zlib.h>

namespace cli {

namespace {
constexpr qint64 kLongestToken = 4096;
constexpr int kTransferTime = 10000; // ms: a server that takes longer is tried again
constexpr int kGzipWindow = 15 + 16; // zlib's way of asking for a gzip header and trailer
} // namespace

// An empty result means failure: even no input at all compresses to a gzip header and trailer.
QByteArray gzipped(const QByteArray &bytes) {
    z_stream stream{};
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, kGzipWindow, 8,
                     Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    // deflateBound() gives the largest size the result can have, so a single deflate() with
    // Z_FINISH is enough and the buffer need not grow.
    QByteArray out(qsizetype(deflateBound(&stream, uLong(bytes.size()))), Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.constData()));
    stream.avail_in = uInt(bytes.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    const bool done = deflate(&stream, Z_FINISH) == Z_STREAM_END;
    out.resize(qsizetype(stream.total_out));
    deflateEnd(&stream);
    return done ? out : QByteArray();
}

InfluxWriter::InfluxWriter(InfluxTarget target, QString port, QObject *parent)
    : QObject(parent), m_target(std::move(target)), m_port(std::move(port)),
      m_network(new QNetworkAccessManager(this)) {
    m_batchTimer.setSingleShot(true);
    connect(&m_batchTimer, &QTimer::timeout, this, &InfluxWriter::send);
}

// Aborting makes the reply finish now, so sent() still runs on a whole object and its members.
InfluxWriter::~InfluxWriter() {
    if (m_inFlight)
        m_inFlight->abort();
}

// Without a token file requests carry no Authorization header. The token is read once, so a
// changed file takes effect only at another start(). why is written on failure and must not be
// null.
bool InfluxWriter::start(QString *why) {
    if (m_target.tokenFile.isEmpty())
        return true;
    const FirstLine read = firstLineOf(m_target.tokenFile, kLongestToken);
    if (!read.unreadable.isEmpty()) {
        *why = QCoreApplication::translate("cli", "cannot read influx-token-file %1: %2")
                   .arg(m_target.tokenFile, read.unreadable);
        return false;
    }
    // Trimmed before the test for emptiness, so a line of spaces counts as no token.
    m_token = read.line.value_or(QString()).trimmed().toUtf8();
    if (read.tooLong || m_token.isEmpty()) {
        *why = QCoreApplication::translate(
                   "cli", "influx-token-file %1 does not hold a token on its first line")
                   .arg(m_target.tokenFile);
        return false;
    }
    return true;
}

void InfluxWriter::add(const Reading &reading) {
    m_queue.push_back(influxLine(reading, m_port).toUtf8());
    // Lines in flight neither count against the limit nor get dropped, because sent() erases the
    // first m_inFlightLines entries and these must still be the ones posted. With 100 in flight
    // the queue may hold kQueueLimit + 100, and index 100 is the first to go.
    while (qsizetype(m_queue.size()) > kQueueLimit + m_inFlightLines) {
        // The oldest not already on its way.
        m_queue.erase(m_queue.begin() + m_inFlightLines);
        ++m_dropped;
    }
    // sent() arranges the next batch after a request, and during a back-off the timer is already
    // running. Going on here would let a full batch cut the back-off short.
    if (m_inFlight || m_backOff.count() > 0)
        return;
    if (qsizetype(m_queue.size()) >= kBatchLines)
        send();
    else if (!m_batchTimer.isActive())
        m_batchTimer.start(kBatchTime);
}

void InfluxWriter::send() {
    if (m_inFlight || m_queue.empty())
        return;
    m_inFlightLines = std::min<qsizetype>(qsizetype(m_queue.size()), kBatchLines);
    QByteArray body;
    for (qsizetype i = 0; i < m_inFlightLines; ++i)
        body += m_queue[std::size_t(i)];
    QNetworkRequest request{QUrl(m_target.url)};
    request.setHeader(QNetworkRequest::ContentTypeHeader, "text/plain; charset=utf-8");
    request.setRawHeader("Content-Encoding", "gzip");
    if (!m_token.isEmpty())
        request.setRawHeader("Authorization", "Token " + m_token);
    request.setTransferTimeout(kTransferTime);
    m_inFlight = m_network->post(request, gzipped(body));
    connect(m_inFlight, &QNetworkReply::finished, this,
            [this, reply = m_inFlight] { sent(reply); });
}

void InfluxWriter::sent(QNetworkReply *reply) {
    reply->deleteLater();
    m_inFlight = nullptr;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Reset before any return: after a failure these lines are ordinary queue entries again, which
    // add() may drop.
    const qsizetype lines = std::exchange(m_inFlightLines, 0);
    // Status 0 means that no HTTP answer came, as with a refused connection or a timeout. The
    // lines were not erased, so the next send() takes them from the front again.
    if (status >= 500 || status == 0) {
        retryLater();
        return;
    }
    m_queue.erase(m_queue.begin(), m_queue.begin() + lines);
    // The same lines would be refused again and hold up everything behind them, so they are given
    // up and counted. The reason is logged only when it differs from the last one, which keeps a
    // lasting refusal from filling the log.
    if (status >= 400) {
        m_dropped += lines;
        const QByteArray message =
            QJsonDocument::fromJson(reply->readAll()).object().value(u"error").toString().toUtf8();
        if (message != m_lastRefusal)
            serviceLog(LogPriority::Error,
                       QCoreApplication::translate(
                           "cli", "influx: %1 refused %2 lines (HTTP %3): %4; not sent again")
                           .arg(m_target.url)
                           .arg(lines)
                           .arg(status)
                           .arg(QString::fromUtf8(message)));
        m_lastRefusal = message;
    } else {
        m_delivered += lines;
    }
    // The server answered, so the next failure starts again from the shortest wait.
    m_backOff = {};
    if (qsizetype(m_queue.size()) >= kBatchLines)
        send();
    else if (!m_queue.empty() && !m_batchTimer.isActive())
        m_batchTimer.start(kBatchTime);
}

// InfluxDB is away or overloaded: the batch waits, each time twice as long.
void InfluxWriter::retryLater() {
    // From zero, max() makes the first wait kBatchTime; later ones are 2 and 4 times that, until
    // kLongestBackOff caps them.
    m_backOff = std::min(kLongestBackOff, std::max(kBatchTime, m_backOff * 2));
    m_batchTimer.start(m_backOff);
}

void InfluxWriter::finish(std::chrono::milliseconds wait) {
    m_batchTimer.stop();
    // Cleared so that the test at the end of the loop sees only a failure met during this call.
    m_backOff = {};
    QEventLoop loop;
    QTimer bound;
    bound.setSingleShot(true);
    connect(&bound, &QTimer::timeout, &loop, &QEventLoop::quit);
    bound.start(wait);
    while (!m_queue.empty() && bound.isActive()) {
        // Does nothing when a request is already on its way; the loop then waits for that one.
        send();
        if (!m_inFlight)
            break;
        // sent() was connected to this signal earlier and so runs first: the queue and m_backOff
        // are up to date when the loop ends.
        connect(m_inFlight, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        if (m_backOff.count() > 0) // away: what is left stays unsent
            break;
    }
}

} // namespace cli
