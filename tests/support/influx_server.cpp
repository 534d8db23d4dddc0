/*
 * Runs influxd on two loopback ports and talks to its HTTP interface. The constructor picks the
 * ports and writes the configuration but launches nothing; start() launches the server and polls
 * it through request(), and stop() ends it. Ports and folder belong to the object, not to one run,
 * so start() can follow stop() on the same data. Replies are awaited with QTest::qWaitFor(), which
 * keeps the event loop turning as the network manager needs.
 */
#include "influx_server.h"

#include "gateway.h"

#include <QFile>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStandardPaths>
#include <QTest>
#include <QUrl>
#include <csignal>
#include <memory>

namespace testsupport {

QString InfluxServer::program() {
    return QStandardPaths::findExecutable(QStringLiteral("influxd"), {"/usr/bin", "/usr/sbin"});
}

InfluxServer::InfluxServer() : m_httpPort(freeLoopbackPort()) {
    // Each arg() fills every place with the lowest number left, so the one folder path lands in
    // all three %2 places.
    const QString config =
        QStringLiteral("reporting-enabled = false\nbind-address = \"127.0.0.1:%1\"\n"
                       "[meta]\n  dir = \"%2/meta\"\n"
                       "[data]\n  dir = \"%2/data\"\n  wal-dir = \"%2/wal\"\n"
                       "  query-log-enabled = false\n"
                       "[monitor]\n  store-enabled = false\n"
                       "[http]\n  bind-address = \"127.0.0.1:%3\"\n  log-enabled = false\n"
                       "[continuous_queries]\n  enabled = false\n")
            .arg(freeLoopbackPort())
            .arg(m_folder.path())
            .arg(m_httpPort);
    QFile file(configPath());
    if (file.open(QIODevice::WriteOnly))
        file.write(config.toUtf8());
}

InfluxServer::~InfluxServer() {
    stop();
}

bool InfluxServer::start() {
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.start(program(), {"-config", configPath()});
    // While the server is not listening yet, a refused request gives status 0 and the ping is
    // tried again, for up to 20 seconds.
    return m_process.waitForStarted() &&
           QTest::qWaitFor([this] { return request("/ping", {}).first == 204; }, 20000);
}

void InfluxServer::stop() {
    if (m_process.state() == QProcess::NotRunning)
        return;
    ::kill(pid_t(m_process.processId()), SIGTERM);
    if (!m_process.waitForFinished(10000))
        m_process.kill();
    // Waits for a killed process too, so that its ports and files are released before another
    // start(); after a normal end it returns at once.
    m_process.waitForFinished();
}

std::pair<int, QByteArray> InfluxServer::request(const QString &path, const QUrlQuery &query,
                                                 const QByteArray *body) {
    // The path follows the port number directly, so it must begin with a slash.
    QUrl url(QStringLiteral("http://127.0.0.1:%1%2").arg(m_httpPort).arg(path));
    url.setQuery(query);
    QNetworkRequest request(url);
    request.setTransferTimeout(5000);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("text/plain"));
    // The pointer decides the method, not the length: an empty array is still posted.
    std::unique_ptr<QNetworkReply> reply(body ? m_network.post(request, *body)
                                              : m_network.get(request));
    if (!QTest::qWaitFor([&] { return reply->isFinished(); }, 10000))
        return {0, {}};
    return {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll()};
}

} // namespace testsupport
