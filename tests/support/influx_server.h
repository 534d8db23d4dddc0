#pragma once

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <utility>

namespace testsupport {

// Debian's InfluxDB 1.x on loopback ports of its own, its data in its own folder; stopped by
// its process id. Stopped and started again, it keeps its data and its ports.
class InfluxServer {
public:
    static QString program();
    InfluxServer();
    ~InfluxServer();
    InfluxServer(const InfluxServer &) = delete;
    InfluxServer &operator=(const InfluxServer &) = delete;

    // True once it answers its ping.
    bool start();
    // SIGTERM, and waits for it to end.
    void stop();
    int httpPort() const { return m_httpPort; }
    // The HTTP status and body of a GET (no body) or a POST.
    std::pair<int, QByteArray> request(const QString &path, const QUrlQuery &query,
                                       const QByteArray *body = nullptr);
    QString log() { return QString::fromUtf8(m_process.readAll()); }

private:
    QString configPath() const { return m_folder.filePath(QStringLiteral("influxdb.conf")); }

    QTemporaryDir m_folder;
    int m_httpPort;
    QProcess m_process;
    QNetworkAccessManager m_network;
};

} // namespace testsupport
