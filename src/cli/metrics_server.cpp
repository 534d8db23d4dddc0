/*
 * Serves a page of text over HTTP from the Qt event loop, without a thread of its own. A new
 * connection gets a time limit and a handler that looks at the request anew whenever bytes arrive,
 * until a blank line ends its header. The page function is called only for a GET of the metrics
 * path, so the text is made at that moment. The answer closes the connection.
 */
#include "cli/metrics_server.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace cli {

namespace {
constexpr qint64 kLongestRequest = 8192;
constexpr int kRequestTime = 5000; // ms
constexpr int kMostConnections = 16;
const char *const kExpositionType = "text/plain; version=0.0.4; charset=utf-8";
} // namespace

MetricsServer::MetricsServer(std::function<QByteArray()> page, QObject *parent)
    : QObject(parent), m_page(std::move(page)), m_server(new QTcpServer(this)) {
    m_server->setMaxPendingConnections(kMostConnections);
    connect(m_server, &QTcpServer::newConnection, this, &MetricsServer::accept);
}

MetricsServer::~MetricsServer() = default;

std::optional<std::pair<QHostAddress, quint16>> listenAddress(const QString &address) {
    // The last colon splits, since an IPv6 host has colons of its own: [::1]:9464 gives ::1 and
    // 9464. Without a colon the index is -1, which the check below turns away.
    const qsizetype colon = address.lastIndexOf(u':');
    QString host = address.left(colon);
    if (host.startsWith(u'[') && host.endsWith(u']'))
        host = host.mid(1, host.size() - 2);
    bool ok = false;
    const quint16 port = address.mid(colon + 1).toUShort(&ok);
    const QHostAddress at(host);
    if (colon < 1 || !ok || at.isNull())
        return std::nullopt;
    return std::pair{at, port};
}

bool MetricsServer::listen(const QString &address, QString *why) {
    const auto at = listenAddress(address);
    if (!at || !m_server->listen(at->first, at->second)) {
        *why = QCoreApplication::translate("cli", "metrics: cannot listen on %1: %2")
                   .arg(address, m_server->errorString());
        return false;
    }
    return true;
}

// After listening on port 0 this is the port the system chose; 0 while not listening.
quint16 MetricsServer::port() const {
    return m_server->serverPort();
}

void MetricsServer::accept() {
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        if (findChildren<QTcpSocket *>(Qt::FindDirectChildrenOnly).size() > kMostConnections) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // The socket is the timer's context, so one deleted earlier cancels it. The limit covers
        // sending the answer too.
        QTimer::singleShot(kRequestTime, socket, [socket] { socket->abort(); });
    }
}

void MetricsServer::read(QTcpSocket *socket) {
    if (socket->property("answered").toBool())
        return;
    // Peeking leaves the bytes buffered, so the next call sees the request from its start again.
    const QByteArray head = socket->peek(kLongestRequest);
    if (!head.contains("\r\n\r\n") && !head.contains("\n\n")) {
        if (head.size() >= kLongestRequest)
            answer(socket, "431 Request Header Fields Too Large", "too long\n");
        return;
    }
    // value() gives an empty array for a missing word, so a blank first line ends as 405.
    const QList<QByteArray> request = head.left(head.indexOf('\n')).trimmed().split(' ');
    const QByteArray method = request.value(0), target = request.value(1);
    if (method != "GET")
        answer(socket, "405 Method Not Allowed", "only GET\n");
    else if (target == "/metrics" || target.startsWith("/metrics?"))
        answer(socket, "200 OK", m_page(), kExpositionType);
    else
        answer(socket, "404 Not Found", "see /metrics\n");
}

void MetricsServer::answer(QTcpSocket *socket, const QByteArray &status, const QByteArray &body,
                           const QByteArray &type) {
    // Bytes arriving after this must not bring a second answer.
    socket->setProperty("answered", true);
    socket->write("HTTP/1.1 " + status + "\r\nContent-Type: " + type + "\r\nContent-Length: " +
                  QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    socket->disconnectFromHost();
}

} // namespace cli
