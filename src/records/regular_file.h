#pragma once

#include <QFile>
#include <QString>

// The records' files (the journal, the data log, watch's CSV) are regular files and nothing
// else: a named pipe or a device in their place would hold the program or take rows that
// are never kept. They are opened without blocking, then what was opened is looked at.
namespace records {

// Opens a regular file for reading. False, with the reason, for anything else or a file that
// cannot be read; notFound (when given) tells a missing file from other failures.
bool openRegularForReading(QFile &file, const QString &path, QString *why,
                           bool *notFound = nullptr);

// Opens a regular file for writing, created (0666 less the umask) when nothing is there. mode
// is WriteOnly or ReadWrite, with Append (every write at the end, O_APPEND), Truncate (emptied,
// once it is known to be a regular file) and Unbuffered as QFile takes them. A link is followed
// only to a regular file of the link's own owner: a link to nothing, to another owner's file or
// to anything but a regular file is refused, as is a named pipe, a device or a folder in the
// file's place. Nothing it refuses is changed, and no open waits (a named pipe nobody reads
// fails at once). False, with the reason, when refused or not opened.
bool openRegularForWriting(QFile &file, const QString &path, QIODevice::OpenMode mode,
                           QString *why);

} // namespace records
