/*
 * Writes fields and times as CSV text and reads both back. The writer quotes a field only where it
 * must; the reader takes the text row by row, each row moving a shared position on to where the
 * next one starts.
 */
#include "records/csv.h"

namespace records {

QString csvField(const QString &field) {
    const bool quoted = field.contains(u',') || field.contains(u'"') || field.contains(u'\n') ||
                        field.contains(u'\r');
    if (!quoted)
        return field;
    QString escaped = field;
    escaped.replace(u'"', QStringLiteral("\"\""));
    return u'"' + escaped + u'"';
}

QString csvRow(const QStringList &fields) {
    QString row;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            row += u',';
        row += csvField(fields[i]);
    }
    return row + u'\n';
}

namespace {

// Reads one row from pos on; pos ends past the row's line end.
QStringList nextRow(QStringView text, qsizetype &pos) {
    QStringList fields;
    QString field;
    bool inQuotes = false;
    while (pos < text.size()) {
        const QChar c = text[pos++];
        if (inQuotes) {
            if (c != u'"')
                field += c;
            else if (pos < text.size() && text[pos] == u'"')
                field += text[pos++]; // a doubled quote stands for one
            else
                inQuotes = false;
        } else if (c == u'"') {
            // Quotes may open in mid-field too: a"b,c" reads as the one field ab,c.
            inQuotes = true;
        } else if (c == u',') {
            fields.append(std::exchange(field, QString()));
        } else if (c == u'\n' || (c == u'\r' && pos < text.size() && text[pos] == u'\n')) {
            pos += c == u'\r' ? 1 : 0;
            break;
        } else {
            // A carriage return with no line feed after it lands here and stays in the field.
            field += c;
        }
    }
    // Added even when empty: "a," gives two fields, an empty line gives one.
    fields.append(field);
    return fields;
}

} // namespace

std::vector<QStringList> parseCsv(QStringView text) {
    std::vector<QStringList> rows;
    qsizetype pos = 0;
    while (pos < text.size())
        rows.push_back(nextRow(text, pos));
    return rows;
}

QString recordTime(const QDateTime &time) {
    // Qt writes no offset for a plain local time, so the time is first given its offset as a fixed
    // one.
    return time.toOffsetFromUtc(time.offsetFromUtc()).toString(Qt::ISODateWithMs);
}

QDateTime parseRecordTime(const QString &text) {
    return QDateTime::fromString(text, Qt::ISODateWithMs);
}

} // namespace records
