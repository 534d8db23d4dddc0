#pragma once

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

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

// A disk of its own, a few KiB of tmpfs on a private folder, that a test fills up: a full
// disk as the system has it (ENOSPC, a write cut short at the last free byte). Mounting needs
// root; why() says what stood in the way when it is not mounted (the test is then skipped).
class SmallDisk {
public:
    explicit SmallDisk(int kib) {
        if (::geteuid() != 0) {
            m_why = QStringLiteral("a tmpfs can only be mounted by root");
            return;
        }
        const QByteArray options = "size=" + QByteArray::number(kib) + 'k';
        m_mounted =
            m_folder.isValid() && ::mount("tmpfs", QFile::encodeName(m_folder.path()).constData(),
                                          "tmpfs", MS_NOSUID | MS_NODEV, options.constData()) == 0;
        if (!m_mounted)
            m_why = QStringLiteral("cannot mount a tmpfs: ") + std::strerror(errno);
    }
    ~SmallDisk() {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_folder.path()).constData(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    bool isMounted() const { return m_mounted; }
    QString why() const { return m_why; }
    QString filePath(const QString &name) const { return m_folder.filePath(name); }

    // Takes every free byte with a file of its own; false when the disk did not fill up.
    bool fill() {
        QFile filler(filePath(QStringLiteral(".filler")));
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return false;
        const QByteArray block(4096, 'f');
        while (filler.write(block) == block.size()) {
        }
        return filler.size() > 0;
    }
    // Gives the space back.
    void free() { QFile::remove(filePath(QStringLiteral(".filler"))); }

private:
    QTemporaryDir m_folder;
    bool m_mounted = false;
    QString m_why;
};

} // namespace testsupport
