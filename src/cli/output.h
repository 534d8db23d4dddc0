#pragma once

#include "cli/commands.h"

#include <QByteArrayView>
#include <QCoreApplication>
#include <QFile>
#include <QList>
#include <QString>
#include <cstdio>
#include <utility>

// Everything rx4418k writes, in one place: results as lines or JSON, errors, the rows of
// watch and scan, and the words for an exchange's outcome.
namespace cli {

struct ClientResult;

// Writes and flushes; false (errno says why) when the text did not all get out.
bool print(std::FILE *stream, const QString &text);
// The same for bytes already in the local encoding.
bool printBytes(std::FILE *stream, QByteArrayView bytes);
// The system's reason for the last failure (errno).
QString systemReason();

// The outcome of one exchange in a word or two, for lines, JSON and CSV.
QString outcomeWord(const ClientResult &exchange);

// Opens FILE for watch's CSV, "-" for standard output; why says what went wrong.
bool openCsv(QFile &file, const QString &path, QString *why);

class Output {
public:
    explicit Output(bool json) : m_json(json) {}
    bool json() const { return m_json; }
    // Behind a Modbus TCP gateway the line's rate is the gateway's setting, and a station that
    // does not answer it comes back as its exception 0B: the advice after a silence says so.
    void setThroughGateway(bool through) { m_throughGateway = through; }

    // One result: a line "name value" per field (the value alone for one field), or one JSON
    // object. False when standard output refused it; the reason is kept for the error.
    bool result(const QList<std::pair<QString, QString>> &fields);
    // One poll of watch: "time lux outcome" ("-" for no lux), or its JSON object.
    bool poll(const QString &time, const QString &lux, const QString &outcome);
    // A sensor scan found: "baud 9600 station 5 lux 1234", or its JSON object.
    bool found(int baud, const QString &station, const QString &lux);
    // Text for standard output as it is; false when it did not get out.
    bool data(const QString &text);
    bool data(QByteArrayView bytes); // already in the local encoding
    QString writeFailure() const { return m_writeFailure; }

    // One error: a line on standard error and, with --json, one object on standard output.
    int error(int status, const QString &text, const QString &hint = {});
    int usage(const QString &text) {
        return error(kUsage, text, QCoreApplication::translate("cli", " (see --help)"));
    }
    // A failed exchange: a refused field is a usage error, a port gone is status 3. No reply
    // at all adds what to try next.
    int failed(const ClientResult &exchange);
    // What to do about the error just told: a line of its own on standard error, indented
    // under it, so that the error stays the one line a script reads.
    void advise(const QString &text);
    // The status of a command whose results went out, or the error of the write that failed.
    int finished(int status);

private:
    bool m_json;
    bool m_throughGateway = false;
    QString m_writeFailure;
};

} // namespace cli
