/*
 * Reads a small file and returns its first line, or the reason there is none; the limit applies to
 * the whole file.
 */
#include "cli/first_line.h"

#include "records/regular_file.h"

#include <QFile>

namespace cli {

FirstLine firstLineOf(const QString &path, qint64 longest) {
    FirstLine read;
    QFile file;
    if (!records::openRegularForReading(file, path, &read.unreadable)) {
        if (read.unreadable.isEmpty())
            read.unreadable = file.errorString();
        return read;
    }
    // The extra byte tells a file of exactly the permitted length from a longer one.
    const QByteArray text = file.read(longest + 1);
    if (text.size() > longest) {
        read.tooLong = true;
        return read;
    }
    QByteArray line = text.left(text.indexOf('\n'));
    while (line.endsWith('\r'))
        line.chop(1);
    read.line = QString::fromUtf8(line);
    return read;
}

} // namespace cli
