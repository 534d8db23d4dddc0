#include "cli/rotating_csv.h"

#include "cli/output.h"
#include "records/regular_file.h"

#include <QFileInfo>
#include <cerrno>

namespace cli {

QString rotatedPath(const QString &path, Rotation rotation, const QDateTime &time) {
    if (rotation == Rotation::None)
        return path;
    const QString stamp =
        time.toString(rotation == Rotation::Hourly ? QStringLiteral("yyyy-MM-ddTHH")
                                                   : QStringLiteral("yyyy-MM-dd"));
    const QFileInfo info(path);
    const QString suffix = info.suffix();
    const QString folder =
        info.path() == u"." && !path.startsWith(u"./") ? QString() : info.path() + u'/';
    if (suffix.isEmpty())
        return path + u'-' + stamp;
    return folder + info.completeBaseName() + u'-' + stamp + u'.' + suffix;
}

bool RotatingCsv::open(const QDateTime &now) {
    const QString path = rotatedPath(m_path, m_rotation, now);
    if (m_file.isOpen() && path == m_current)
        return true;
    m_openFailed = true;
    m_stream.setDevice(nullptr);
    m_file.close();
    m_current = path;
    bool opened = false;
    if (m_rotation == Rotation::None) {
        opened = openCsv(m_file, path, &m_why);
    } else {
        opened = records::openRegularForWriting(m_file, path,
                                                QIODevice::ReadWrite | QIODevice::Append, &m_why);
    }
    if (!opened)
        return false;
    m_openFailed = false;
    m_stream.setDevice(&m_file);
    if (m_file.size() == 0)
        return writeText(records::logHeader());
    return !tornAtTheEnd() || writeText(QStringLiteral("\n"));
}

// The last row of a file added to was cut short (a full disk): the next row starts a line of
// its own instead of finishing that one.
bool RotatingCsv::tornAtTheEnd() {
    char last = '\n';
    return m_file.seek(m_file.size() - 1) && m_file.getChar(&last) && last != '\n';
}

bool RotatingCsv::write(const records::ExchangeRecord &record) {
    return open(record.time) && writeText(records::logRow(record));
}

bool RotatingCsv::writeText(const QString &text) {
    // After a short write QFile only knows that it failed; the system's reason is in errno.
    errno = 0;
    m_stream << text;
    m_stream.flush();
    if (m_stream.status() == QTextStream::Ok && m_file.error() == QFileDevice::NoError)
        return true;
    m_why = errno ? systemReason() : m_file.errorString();
    return false;
}

} // namespace cli
