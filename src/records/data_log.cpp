#include "records/data_log.h"

#include "records/regular_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <memory>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace records {

namespace {
// Writes the whole row: a write the system cut short (the disk filled up on the way) is
// tried again for the rest, which either ends the row or tells why it cannot.
bool writeAll(QFile &file, const QByteArray &bytes) {
    for (qint64 done = 0; done < bytes.size();) {
        const qint64 written = file.write(bytes.constData() + done, bytes.size() - done);
        if (written <= 0)
            return false;
        done += written;
    }
    return true;
}
} // namespace

// Owns the open file in the log's thread.
class LogWriter final : public QObject {
    Q_OBJECT
public:
    explicit LogWriter(std::unique_ptr<QFile> file) : m_file(file.release()) {
        m_file->setParent(this);
        m_sinceSync.start();
    }

    void write(const QByteArray &row) {
        if (!m_file->isOpen())
            return; // a write failed before: the rows still under way go nowhere
        if (!writeAll(*m_file, row)) {
            const QString reason = m_file->errorString();
            m_file->close();
            Q_EMIT writeFailed(reason);
            return;
        }
        if (m_sinceSync.elapsed() >= kSyncPeriodMs)
            sync();
    }

    // Posted after the last row, so every row handed over is written first; ends the thread.
    void finish() {
        if (m_file->isOpen())
            sync();
        m_file->close();
        thread()->quit();
    }

Q_SIGNALS:
    void writeFailed(const QString &reason);

private:
    static constexpr qint64 kSyncPeriodMs = 1000;

    void sync() {
#ifdef Q_OS_UNIX
        ::fdatasync(m_file->handle());
#endif
        m_sinceSync.restart();
    }

    QFile *m_file;
    QElapsedTimer m_sinceSync;
};

namespace {

// Only a regular file, opened without blocking, so that a named pipe cannot hold the window;
// emptied once it is known to be one.
std::unique_ptr<QFile> openForLog(const QString &path, QString &error) {
    auto file = std::make_unique<QFile>();
    if (!openRegularForWriting(*file, path,
                               QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered,
                               &error))
        return nullptr;
    return file;
}

} // namespace

DataLog::DataLog(QObject *parent) : QObject(parent) {
    m_thread.setObjectName(QStringLiteral("data log"));
}

DataLog::~DataLog() {
    stop();
}

bool DataLog::start(const QString &path, QString *error) {
    stop();
    QString reason;
    std::unique_ptr<QFile> file = openForLog(path, reason);
    const QByteArray header = logHeader().toUtf8();
    if (file && !writeAll(*file, header))
        reason = file->errorString();
    if (!reason.isEmpty()) {
        if (error)
            *error = reason;
        return false;
    }
    m_path = path;
    m_writer = new LogWriter(std::move(file));
    m_writer->moveToThread(&m_thread);
    // A failure reported by the writer of a log stopped since is no news.
    connect(m_writer, &LogWriter::writeFailed, this, [this, run = ++m_run](const QString &reason) {
        if (run == m_run)
            onWriteFailed(reason);
    });
    m_thread.start();
    return true;
}

void DataLog::append(const ExchangeRecord &record) {
    if (!m_writer)
        return;
    QMetaObject::invokeMethod(
        m_writer, [writer = m_writer, row = logRow(record).toUtf8()] { writer->write(row); },
        Qt::QueuedConnection);
}

void DataLog::stop() {
    if (!m_writer)
        return;
    QMetaObject::invokeMethod(m_writer, &LogWriter::finish, Qt::QueuedConnection);
    m_thread.wait();
    ++m_run;
    delete m_writer;
    m_writer = nullptr;
}

void DataLog::onWriteFailed(const QString &reason) {
    stop();
    Q_EMIT failed(reason);
}

QString defaultLogName(const QDateTime &start) {
    return start.toString(QStringLiteral("'lux-'yyyyMMdd-HHmm'.csv'"));
}

QString defaultLogPath(const QDateTime &start) {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::homePath();
    return QDir(folder).filePath(defaultLogName(start));
}

} // namespace records

#include "data_log.moc"
