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
#endif

} // namespace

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
