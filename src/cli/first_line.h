#pragma once

#include <QString>
#include <optional>

namespace cli {

// A secret kept in a file of its own (the broker's password, InfluxDB's token): the first line
// of a short regular file, opened without blocking, so that a named pipe nobody writes or
// /dev/zero in its place holds nothing up. Empty line with why, or tooLong, when it is not.
struct FirstLine {
    std::optional<QString> line;
    QString unreadable; // the reason a file that is not a regular file, or cannot be read
    bool tooLong = false;
};

FirstLine firstLineOf(const QString &path, qint64 longest);

} // namespace cli
