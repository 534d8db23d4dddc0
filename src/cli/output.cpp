/*
 * Turns results, poll rows, found sensors and errors into text on standard output and standard
 * error. result, poll and found build plain text or, when JSON is on, one compact object, and hand
 * it to data, which writes and flushes it through printBytes. The first write that fails there
 * leaves its reason in m_writeFailure, and later ones do not overwrite it. A command therefore
 * passes its status through finished last, which replaces that status when something did not get
 * out.
 */
#include "cli/output.h"

#include <QCoreApplication>

#include "cli/sensor_client.h"
#include "records/regular_file.h"
#include "records/result_record.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <cerrno>
#include <cstring>

namespace cli {

bool print(std::FILE *stream, const QString &text) {
    return printBytes(stream, text.toLocal8Bit());
}

bool printBytes(std::FILE *stream, QByteArrayView bytes) {
    const bool written = std::fwrite(bytes.data(), 1, std::size_t(bytes.size()), stream) ==
                         std::size_t(bytes.size());
    // The flush stands first in the test so that it runs even after a short fwrite. Its result
    // counts too: a small text can fit the stream's buffer, so a full disk may show only here.
    return std::fflush(stream) == 0 && written;
}

// errno holds only until another library call changes it, so this has to be called straight after
// the failure.
QString systemReason() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

QString outcomeWord(const ClientResult &exchange) {
    return exchange.refused ? QStringLiteral("refused")
                            : records::outcomeWord(exchange.result.verdict);
}

// Only a regular file, opened without blocking, so that a named pipe fails at once instead of
// holding the first poll back; emptied once it is known to be one.
bool openCsv(QFile &file, const QString &path, QString *why) {
    // A QFile opened on an existing stream flushes it on close but leaves it open, so standard
    // output stays usable afterwards.
    if (path == u"-") {
        file.open(stdout, QIODevice::WriteOnly);
        return true;
    }
    return records::openRegularForWriting(file, path, QIODevice::WriteOnly | QIODevice::Truncate,
                                          why);
}

namespace {
QString jsonLine(const QJsonObject &object) {
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)) + u'\n';
}
} // namespace

bool Output::result(const QList<std::pair<QString, QString>> &fields) {
    if (m_json) {
        QJsonObject object;
        for (const auto &[name, value] : fields) {
            // A value that parses whole as a number goes out unquoted: "1234" becomes 1234, while
            // "-", a time or an empty text stays a string.
            bool isNumber = false;
            const double number = value.toDouble(&isNumber);
            object.insert(name, isNumber ? QJsonValue(number) : QJsonValue(value));
        }
        return data(jsonLine(object));
    }
    if (fields.size() == 1)
        return data(fields.first().second + u'\n');
    QString lines;
    for (const auto &[name, value] : fields)
        lines += name + u' ' + value + u'\n';
    return data(lines);
}

bool Output::poll(const QString &time, const QString &lux, const QString &outcome) {
    if (m_json)
        return result({{QStringLiteral("time"), time},
                       {QStringLiteral("lux"), lux},
                       {QStringLiteral("outcome"), outcome}});
    // An empty lux becomes "-" here so that the line keeps its three columns; the JSON object
    // above carries the empty string.
    return data(
        QStringLiteral("%1 %2 %3\n").arg(time, lux.isEmpty() ? QStringLiteral("-") : lux, outcome));
}

bool Output::found(int baud, const QString &station, const QString &lux) {
    if (m_json)
        return result({{QStringLiteral("baud"), QString::number(baud)},
                       {QStringLiteral("station"), station},
                       {QStringLiteral("lux"), lux}});
    return data(QStringLiteral("baud %1 station %2 lux %3\n").arg(baud).arg(station, lux));
}

bool Output::data(const QString &text) {
    const QByteArray bytes = text.toLocal8Bit();
    return data(QByteArrayView(bytes));
}

bool Output::data(QByteArrayView bytes) {
    if (printBytes(stdout, bytes))
        return true;
    if (m_writeFailure.isEmpty())
        m_writeFailure = systemReason();
    return false;
}

int Output::error(int status, const QString &text, const QString &hint) {
    // Both texts go into one arg call, so a "%2" inside text is not taken for the hint's place.
    // The JSON object leaves the hint out.
    print(stderr, QStringLiteral("rx4418k: %1%2\n").arg(text, hint));
    if (m_json)
        print(stdout,
              jsonLine({{QStringLiteral("error"), text}, {QStringLiteral("status"), status}}));
    return status;
}

int Output::failed(const ClientResult &exchange) {
    // refused is looked at before portGone, so a refused exchange gives kUsage whatever the port
    // did.
    const int status = exchange.refused      ? kUsage
                       : exchange.portGone() ? kPortNotOpen
                                             : kNoGoodAnswer;
    const int said = error(status, exchange.reason);
    // A wrong rate, a wrong station and a dead line all end in silence, or in a gateway's
    // word that the station was silent: say where to look.
    const transactions::Outcome outcome = exchange.result.verdict.outcome;
    if (m_throughGateway && (outcome == transactions::Outcome::NoReply ||
                             outcome == transactions::Outcome::GatewayNoAnswer))
        advise(QCoreApplication::translate(
            "cli", "check the station (--station, the unit id the gateway passes on), the "
                   "gateway's own serial settings (rate, parity) and its wait for a station "
                   "against --timeout; rx4418k scan finds the stations behind the gateway"));
    else if (outcome == transactions::Outcome::NoReply)
        advise(QCoreApplication::translate(
            "cli", "check the station (--station) and the baud rate (--baud); rx4418k scan finds "
                   "the sensors on a line and their rates"));
    return said;
}

void Output::advise(const QString &text) {
    print(stderr, QStringLiteral("  %1\n").arg(text));
}

int Output::finished(int status) {
    if (m_writeFailure.isEmpty())
        return status;
    return error(
        kOutputFailed,
        QCoreApplication::translate("cli", "cannot write standard output: %1").arg(m_writeFailure));
}

} // namespace cli
