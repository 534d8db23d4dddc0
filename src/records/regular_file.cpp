#include "records/regular_file.h"

#include <QCoreApplication>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace records {

namespace {

#ifdef Q_OS_UNIX
QString systemReason(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// Why a file of this kind is no record; empty for a regular file.
QString whyNotRegular(const struct stat &status) {
    if (S_ISREG(status.st_mode))
        return {};
    if (S_ISDIR(status.st_mode))
        return QCoreApplication::translate("records", "是文件夹");
    return QCoreApplication::translate("records", "不是普通文件");
}

// Hands a descriptor to the file, which closes it from then on.
bool adopt(QFile &file, int fd, QIODevice::OpenMode mode, QString *why) {
    if (file.open(fd, mode, QFileDevice::AutoCloseHandle))
        return true;
    ::close(fd);
    *why = file.errorString();
    return false;
}

// The flags of an open for writing, neither creating nor following a link. Write-only, so
// that a named pipe nobody reads fails at once (ENXIO) instead of opening.
int writeFlags(QIODevice::OpenMode mode) {
    return O_WRONLY | (mode.testFlag(QIODevice::Append) ? O_APPEND : 0) | O_NONBLOCK | O_NOCTTY |
           O_CLOEXEC;
}

// The regular file fd has open, opened again for reading too: the same file, or -1.
int reopenForReading(const QByteArray &path, int fd, int flags, QString *why) {
    const int both = ::open(path.constData(), (flags & ~O_WRONLY) | O_RDWR);
    struct stat first {
    }, second{};
    const bool same = both >= 0 && ::fstat(fd, &first) == 0 && ::fstat(both, &second) == 0 &&
                      first.st_dev == second.st_dev && first.st_ino == second.st_ino;
    ::close(fd);
    if (same)
        return both;
    *why = both < 0 ? systemReason(errno)
                    : QCoreApplication::translate("records", "打开时被换成了别的文件");
    if (both >= 0)
        ::close(both);
    return -1;
}

QString whyNotOpened(int error) {
    if (error == EISDIR)
        return QCoreApplication::translate("records", "是文件夹");
    if (error == ENXIO)
        return QCoreApplication::translate("records", "是没有读取方的命名管道");
    return systemReason(error);
}

// path is a link: the file it leads to, when that is of the link's own owner. The link's owner
// is read after the open, so that a link put in its place meanwhile is the one judged.
int openThroughLink(const QByteArray &path, int flags, QString *why) {
    const int fd = ::open(path.constData(), flags);
    if (fd < 0) {
        *why = errno == ENOENT ? QCoreApplication::translate("records", "链接指向的文件不存在")
                               : whyNotOpened(errno);
        return -1;
    }
    struct stat link {
    }, target{};
    if (::lstat(path.constData(), &link) != 0 || ::fstat(fd, &target) != 0) {
        *why = systemReason(errno);
    } else if (!S_ISLNK(link.st_mode)) {
        *why = QCoreApplication::translate("records", "打开时被换成了别的文件");
    } else {
        *why = whyNotRegular(target);
        if (why->isEmpty() && target.st_uid != link.st_uid)
            *why = QCoreApplication::translate("records", "链接指向另一用户的文件");
    }
    if (why->isEmpty())
        return fd;
    ::close(fd);
    return -1;
}
#endif

} // namespace

bool openRegularForWriting(QFile &file, const QString &path, QIODevice::OpenMode mode,
                           QString *why) {
    const QIODevice::OpenMode kept =
        mode & (QIODevice::ReadWrite | QIODevice::Append | QIODevice::Unbuffered);
#ifdef Q_OS_UNIX
    const QByteArray name = QFile::encodeName(path);
    const int flags = writeFlags(mode);
    int fd = ::open(name.constData(), flags | O_CREAT | O_NOFOLLOW, 0666);
    if (fd < 0 && errno == ELOOP) {
        fd = openThroughLink(name, flags, why);
        if (fd < 0)
            return false;
    } else if (fd < 0) {
        *why = whyNotOpened(errno);
        return false;
    }
    struct stat status {};
    *why = ::fstat(fd, &status) != 0 ? systemReason(errno) : whyNotRegular(status);
    if (why->isEmpty() && mode.testFlag(QIODevice::Truncate) && ::ftruncate(fd, 0) != 0)
        *why = systemReason(errno);
    if (!why->isEmpty()) {
        ::close(fd);
        return false;
    }
    if (mode.testFlag(QIODevice::ReadOnly) && (fd = reopenForReading(name, fd, flags, why)) < 0)
        return false;
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return adopt(file, fd, kept, why);
#else
    file.setFileName(path);
    if (file.open(mode))
        return true;
    *why = file.errorString();
    return false;
#endif
}

bool openRegularForReading(QFile &file, const QString &path, QString *why, bool *notFound) {
    if (notFound)
        *notFound = false;
#ifdef Q_OS_UNIX
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (notFound)
            *notFound = errno == ENOENT;
        *why = systemReason(errno);
        return false;
    }
    struct stat status {};
    *why = ::fstat(fd, &status) != 0 ? systemReason(errno) : whyNotRegular(status);
    if (!why->isEmpty()) {
        ::close(fd);
        return false;
    }
    return adopt(file, fd, QIODevice::ReadOnly, why);
#else
    file.setFileName(path);
    if (notFound)
        *notFound = !file.exists();
    if (file.open(QIODevice::ReadOnly))
        return true;
    *why = file.errorString();
    return false;
#endif
}

} // namespace records
