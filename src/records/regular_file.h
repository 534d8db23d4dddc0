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

} // namespace records
