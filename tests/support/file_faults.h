#pragma once

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <csignal>
#include <sys/resource.h>

namespace testsupport {

// Lets writes of the process fail past a size, as a full disk would, even for root. Writes
// from every thread of the process are limited while it lives.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_saved);
        rlimit limited = m_saved;
        limited.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &m_saved); }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    rlimit m_saved{};
};

// A file or folder nobody may write, root included: read-only permissions for others,
// chattr +i for root. isReadOnly() is false where neither works (the test is then skipped).
class ReadOnlyPath {
public:
    explicit ReadOnlyPath(QString path) : m_path(std::move(path)) {
        const bool folder = QFileInfo(m_path).isDir();
        QFile::setPermissions(m_path, folder ? QFileDevice::ReadOwner | QFileDevice::ExeOwner
                                             : QFileDevice::ReadOwner);
        if (QFileInfo(m_path).isWritable())
            m_immutable = QProcess::execute(QStringLiteral("chattr"), {"+i", m_path}) == 0;
    }
    ~ReadOnlyPath() {
        if (m_immutable)
            QProcess::execute(QStringLiteral("chattr"), {"-i", m_path});
        QFile::setPermissions(m_path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                          QFileDevice::ExeOwner);
    }
    ReadOnlyPath(const ReadOnlyPath &) = delete;
    ReadOnlyPath &operator=(const ReadOnlyPath &) = delete;
    bool isReadOnly() const { return !QFileInfo(m_path).isWritable(); }

private:
    QString m_path;
    bool m_immutable = false;
};

} // namespace testsupport
