#include "sim/tcp_line.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

namespace sim {

namespace {

class TcpLine final : public Line {
public:
    bool listen(const QHostAddress &host, quint16 port, QString *error) {
        if (!m_server.listen(host, port)) {
            *error = QStringLiteral("cannot listen on %1: %2")
                         .arg(hostAndPort(host, port), m_server.errorString());
            return false;
        }
        connect(&m_server, &QTcpServer::newConnection, this, &TcpLine::onNewConnection);
        return true;
    }

    bool write(const QByteArray &bytes) override {
        if (!m_client || m_client->bytesToWrite() + bytes.size() > kUnreadBound)
            return false;
        return m_client->write(bytes) == bytes.size();
    }
    QString clientPath() const override {
        return QStringLiteral("tcp://") +
               hostAndPort(m_server.serverAddress(), m_server.serverPort());
    }

private:
    static QString hostAndPort(const QHostAddress &host, quint16 port) {
        const QString name = host.protocol() == QAbstractSocket::IPv6Protocol
                                 ? u'[' + host.toString() + u']'
                                 : host.toString();
        return name + u':' + QString::number(port);
    }

    void onNewConnection() {
        while (QTcpSocket *client = m_server.nextPendingConnection()) {
            if (m_client)
                dropClient();
            m_client = client;
            client->setSocketOption(QAbstractSocket::LowDelayOption, 1);
            connect(client, &QTcpSocket::readyRead, this, [this, client] {
                if (client == m_client)
                    Q_EMIT received(client->readAll());
            });
            connect(client, &QTcpSocket::disconnected, this, [this, client] {
                if (client == m_client)
                    dropClient();
            });
        }
    }

    // What the client left unanswered goes with it, as when a client closes a pty.
    void dropClient() {
        QTcpSocket *client = m_client;
        m_client = nullptr;
        client->disconnect(this);
        client->abort();
        client->deleteLater();
        Q_EMIT clientGone();
    }

    QTcpServer m_server;
    QPointer<QTcpSocket> m_client;
};

} // namespace

std::optional<std::pair<QHostAddress, quint16>> listenAddress(const QString &listen) {
    const qsizetype colon = listen.lastIndexOf(u':');
    if (colon < 0)
        return std::nullopt;
    QString host = listen.left(colon);
    if (host.startsWith(u'[') && host.endsWith(u']'))
        host = host.mid(1, host.size() - 2);
    bool ok = false;
    const uint port = listen.mid(colon + 1).toUInt(&ok);
    const QHostAddress address(host);
    // QHostAddress reads "1.2.3" as 1.2.0.3; an IPv4 address is taken only with its four parts.
    const bool shortened =
        address.protocol() == QAbstractSocket::IPv4Protocol && host.count(u'.') != 3;
    if (!ok || port > 65535 || address.isNull() || shortened)
        return std::nullopt;
    return std::pair{address, static_cast<quint16>(port)};
}

std::unique_ptr<Line> openTcpLine(const QString &listen, QString *error) {
    const auto address = listenAddress(listen);
    if (!address) {
        *error = QStringLiteral("bad value for --tcp: '%1'").arg(listen);
        return nullptr;
    }
    auto line = std::make_unique<TcpLine>();
    if (!line->listen(address->first, address->second, error))
        return nullptr;
    return line;
}

} // namespace sim
