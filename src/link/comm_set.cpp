#include "link/comm_set.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#include <limits>
#include <optional>

namespace seriallink {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}
bool isLineEnd(char c) {
    return c == '\r' || c == '\n';
}

std::optional<std::int16_t> itemValue(const QByteArray &item) {
    const QByteArray text = item.trimmed();
    if (text.isEmpty())
        return 0;
    qsizetype i = (text[0] == '+' || text[0] == '-') ? 1 : 0;
    if (i == text.size())
        return std::nullopt;
    for (qsizetype k = i; k < text.size(); ++k) {
        if (text[k] < '0' || text[k] > '9')
            return std::nullopt;
    }
    bool ok = false;
    const long long value = text.toLongLong(&ok);
    if (!ok || value < std::numeric_limits<std::int16_t>::min() ||
        value > std::numeric_limits<std::int16_t>::max())
        return std::nullopt;
    return static_cast<std::int16_t>(value);
}

// Reads items one after the other from the content.
class ItemReader {
public:
    explicit ItemReader(const QByteArray &content) : m_content(content) {}

    std::optional<std::int16_t> next() {
        skipLeading();
        if (m_pos >= m_content.size() && !m_afterComma) {
            m_ended = true;
            return std::nullopt; // the file ends before this item
        }
        const qsizetype start = m_pos;
        while (m_pos < m_content.size() && m_content[m_pos] != ',' && !isLineEnd(m_content[m_pos]))
            ++m_pos;
        const QByteArray item = m_content.mid(start, m_pos - start);
        m_afterComma = m_pos < m_content.size() && m_content[m_pos] == ',';
        if (m_afterComma)
            ++m_pos;
        return itemValue(item);
    }

    // The last item asked for was not there: the file ended before it.
    bool ended() const { return m_ended; }

private:
    // Blanks are passed over; line ends too, except directly after a comma, where a line end
    // closes an empty item.
    void skipLeading() {
        while (m_pos < m_content.size()) {
            const char c = m_content[m_pos];
            if (isBlank(c) || (isLineEnd(c) && !m_afterComma))
                ++m_pos;
            else
                break;
        }
    }

    const QByteArray &m_content;
    qsizetype m_pos = 0;
    bool m_afterComma = false;
    bool m_ended = false;
};

} // namespace

CommSetReading parseCommSet(const QByteArray &content) {
    CommSetReading reading;
    ItemReader items(content);
    const auto port = items.next();
    if (!port) {
        reading.problem = items.ended()
                              ? QCoreApplication::translate("link", "文件为空")
                              : QCoreApplication::translate("link", "第1项不是有效的整数");
        return reading;
    }
    reading.CommNum = *port;
    const auto rate = items.next();
    if (!rate) {
        reading.problem = items.ended()
                              ? QCoreApplication::translate("link", "文件在第2项之前结束")
                              : QCoreApplication::translate("link", "第2项不是有效的整数");
        return reading;
    }
    reading.CommRate = *rate;
    reading.ok = true;
    return reading;
}

CommSetReading readCommSet(const QString &path) {
    CommSetReading failed;
#ifdef Q_OS_UNIX
    // Opened without blocking, so that a named pipe cannot hold start-up; then only a regular
    // file is read.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        failed.problem = errno == ENOENT ? QCoreApplication::translate("link", "文件不存在")
                                         : QString::fromLocal8Bit(std::strerror(errno));
        return failed;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        failed.problem = QCoreApplication::translate("link", "不是普通文件");
        return failed;
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        failed.problem = file.errorString();
        return failed;
    }
#else
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        failed.problem =
            file.exists() ? file.errorString() : QCoreApplication::translate("link", "文件不存在");
        return failed;
    }
#endif
    // One short line is all the file holds; a huge file is not read beyond its start.
    constexpr qint64 kEnough = 4096;
    return parseCommSet(file.read(kEnough));
}

QString settingsFilePath(const QString &programFolder, const QString &userFolder) {
    const QString beside = QDir(programFolder).filePath(QStringLiteral("comm.set"));
    const QFileInfo besideInfo(beside);
    // The system's program folders are writable for root, but settings never belong there.
    static const QStringList systemFolders = {"/bin",      "/sbin",          "/usr/bin",
                                              "/usr/sbin", "/usr/local/bin", "/usr/local/sbin"};
    const bool systemFolder = systemFolders.contains(QDir(programFolder).absolutePath());
    if (besideInfo.exists() || besideInfo.isSymLink() ||
        (!systemFolder && QFileInfo(programFolder).isWritable()))
        return beside;
    return QDir(userFolder).filePath(QStringLiteral("comm.set"));
}

namespace {
// Empty when the path may be written: a regular file, links followed, or nothing there yet.
QString whyNotWritable(const QString &path) {
    const QFileInfo info(path);
    if (info.isSymLink() && !info.exists())
        return QCoreApplication::translate("link", "链接指向的文件不存在");
    if (info.exists() && !info.isFile())
        return QCoreApplication::translate("link", "不是普通文件");
    return {};
}
} // namespace

QByteArray commSetLine(std::int16_t port, std::int16_t rate) {
    return QByteArray::number(port) + ',' + QByteArray::number(rate) + "\r\n";
}

namespace {
// The folder refuses the temporary file of an atomic save (read-only, or immutable, where
// even root gets EPERM, which QSaveFile's own fallback does not take): the file itself, when
// writable, is rewritten where it is.
bool writeInPlace(const QString &path, const QByteArray &line, QString *error) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered) ||
        file.write(line) != line.size() || !file.flush()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}
} // namespace

bool writeCommSet(const QString &path, std::int16_t port, std::int16_t rate, QString *error) {
    const QString refusal = whyNotWritable(path);
    if (!refusal.isEmpty()) {
        if (error)
            *error = refusal;
        return false;
    }
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    const QByteArray line = commSetLine(port, rate);
    // Unbuffered, so that a short write (a full disk) shows here: a buffered QSaveFile can
    // commit a torn line when its final flush comes up short.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        const QFileInfo existing(path);
        if (existing.isFile() && existing.isWritable())
            return writeInPlace(path, line, error);
        if (error)
            *error = file.errorString();
        return false;
    }
    if (file.write(line) != line.size()) {
        if (error)
            *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace seriallink
