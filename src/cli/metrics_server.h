#pragma once

#include <QHostAddress>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <utility>

class QTcpServer;
class QTcpSocket;

namespace cli {

// HOST:PORT with a numeric host, [::1]:9464 for IPv6; port 0 takes a free one.
std::optional<std::pair<QHostAddress, quint16>> listenAddress(const QString &address);

// A small HTTP endpoint for Prometheus: GET /metrics answers the page the source gives at that
// moment; anything else is 404 (405 for another method). One request a connection, a request
// of at most 8 KiB within 5 s, and at most 16 connections at once, so that a client that
// connects and says nothing holds nothing for long.
class MetricsServer final : public QObject {
    Q_OBJECT
public:
    explicit MetricsServer(std::function<QByteArray()> page, QObject *parent = nullptr);
    ~MetricsServer() override;

    // HOST:PORT, a numeric address ([::1]:9464 for IPv6); false with why.
    bool listen(const QString &address, QString *why);
    quint16 port() const;

private:
    void accept();
    void read(QTcpSocket *socket);
    static void answer(QTcpSocket *socket, const QByteArray &status, const QByteArray &body,
                       const QByteArray &type = "text/plain; charset=utf-8");

    std::function<QByteArray()> m_page;
    QTcpServer *m_server;
};

} // namespace cli
