#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <vector>

// The CSV the records are written in: fields quoted only where they must be, a line feed
// after each row, so that a spreadsheet, a script and `rx4418k` read the same files.
namespace records {

// One field: in double quotes, inner quotes doubled, when it holds a comma, a quote or a line
// break; as it is otherwise.
QString csvField(const QString &field);

// The fields joined by commas, ended by a line feed.
QString csvRow(const QStringList &fields);

// Every row of the text. A quoted field may hold commas, quotes and line breaks; rows end at
// LF or CR LF; a last row without its line end is still a row.
std::vector<QStringList> parseCsv(QStringView text);

// A time as the records write it: ISO 8601 with milliseconds and the offset from UTC it had
// where it was taken ("2026-12-31T14:02:03.120+01:00"; UTC is written "Z").
QString recordTime(const QDateTime &time);
// Reads recordTime() back; invalid when the text is not such a time.
QDateTime parseRecordTime(const QString &text);

} // namespace records
