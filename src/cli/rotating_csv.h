#pragma once

#include "records/exchange_record.h"

#include <QDateTime>
#include <QFile>
#include <QString>
#include <QTextStream>

// watch's CSV file, in the records' columns, and a new one for each hour or day of a long run.
namespace cli {

enum class Rotation { None, Hourly, Daily };

// The file a row of this time goes to: the path itself without rotation, else the path with
// the hour or day of the time before its suffix (lux.csv: lux-2026-12-31T14.csv hourly,
// lux-2026-12-31.csv daily), in local time.
QString rotatedPath(const QString &path, Rotation rotation, const QDateTime &time);

// Writes rows, flushed as written, each to the file of its own time: the file changes when a
// row's hour or day does, so the time of the rows is the clock (a test hands it any time).
// Every new file starts with the header; a rotated file that already exists (a restart within
// its hour) is added to, on a line of its own, and a file without rotation is started afresh.
class RotatingCsv {
public:
    RotatingCsv(QString path, Rotation rotation) : m_path(std::move(path)), m_rotation(rotation) {}

    // Opens the file for this time, so that a path that cannot be written is told at once.
    bool open(const QDateTime &now);
    // False when the row did not get out whole; errorString() says why.
    bool write(const records::ExchangeRecord &record);
    QString currentPath() const { return m_current; }
    QString errorString() const { return m_why; }
    // The last failure was the file's opening, not a write into it.
    bool openFailed() const { return m_openFailed; }

private:
    bool writeText(const QString &text);
    bool tornAtTheEnd();

    QString m_path;
    Rotation m_rotation;
    QString m_current;
    QFile m_file;
    QTextStream m_stream;
    QString m_why;
    bool m_openFailed = false;
};

} // namespace cli
