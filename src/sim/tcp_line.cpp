#include "sim/tcp_line.h"

#include "codec/line_timing.h"
#include "sim/line_log.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>
#include <chrono>

namespace sim {

namespace {

// The longest RTU frame: what a paced line takes ahead of the wire.
constexpr qsizetype kAheadBytes = 256;

class TcpLine final : public Line {
public:
    explicit TcpLine(std::optional<int> rate) {
        if (rate) // 8N1, as the timed line counts them
            m_character = codec::wireCharacterTime(codec::CharacterFormat{*rate});
        m_resume.setSingleShot(true);
        m_resume.setTimerType(Qt::PreciseTimer);
        connect(&m_resume, &QTimer::timeout, this, &TcpLine::takeInput);
    }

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
    void onNewConnection() {
        while (QTcpSocket *client = m_server.nextPendingConnection()) {
            if (m_client)
                dropClient();
            m_client = client;
            client->setSocketOption(QAbstractSocket::LowDelayOption, 1);
            if (paced())
                client->setReadBufferSize(kUnreadBound);
            connect(client, &QTcpSocket::readyRead, this, [this, client] {
                if (client == m_client)
                    takeInput();
            });
            connect(client, &QTcpSocket::disconnected, this, [this, client] {
                if (client == m_client)
                    dropClient();
            });
        }
    }

    bool paced() const { return m_character.count() > 0; }

    // Unpaced, all there is. Paced, what keeps the wire at most kAheadBytes behind; the rest
    // waits in the socket (whose bounded buffer stops the client) until the wire has carried
    // enough of what went before.
    void takeInput() {
        if (!m_client)
            return;
        if (!paced()) {
            Q_EMIT received(m_client->readAll());
            return;
        }
        const auto now = std::chrono::steady_clock::now();
        m_wireFree = std::max(m_wireFree, now);
        const qsizetype behind = qsizetype((m_wireFree - now) / m_character);
        const qsizetype room = kAheadBytes - behind;
        if (room > 0 && m_client->bytesAvailable() > 0) {
            const QByteArray bytes = m_client->read(room);
            m_wireFree += m_character * bytes.size();
            Q_EMIT received(bytes);
        }
        // Again once half of what is ahead has crossed.
        if (m_client && m_client->bytesAvailable() > 0 && !m_resume.isActive())
            m_resume.start(std::max(std::chrono::milliseconds(1),
                                    std::chrono::ceil<std::chrono::milliseconds>(
                                        m_wireFree - std::chrono::steady_clock::now() -
                                        m_character * (kAheadBytes / 2))));
    }

    // What the client left unanswered goes with it, as when a client closes a pty.
    void dropClient() {
        QTcpSocket *client = m_client;
        m_client = nullptr;
        m_resume.stop();
        m_wireFree = {};
        client->disconnect(this);
        client->abort();
        client->deleteLater();
        Q_EMIT clientGone();
    }

    QTcpServer m_server;
    QPointer<QTcpSocket> m_client;
    std::chrono::nanoseconds m_character{0};          // zero: not paced
    std::chrono::steady_clock::time_point m_wireFree; // when what was taken has crossed
    QTimer m_resume;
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

std::unique_ptr<Line> openTcpLine(const QString &listen, QString *error, std::optional<int> rate) {
    const auto address = listenAddress(listen);
    if (!address) {
        *error = QStringLiteral("bad value for --tcp: '%1'").arg(listen);
        return nullptr;
    }
    auto line = std::make_unique<TcpLine>(rate);
    if (!line->listen(address->first, address->second, error))
        return nullptr;
    return line;
}

} // namespace sim
