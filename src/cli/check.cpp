/*
 * Tests a line against a list of stations in two passes. run() first asks each listed station and
 * keeps the answers in m_answers; tell() sorts them only when all are in, because a garbled reply
 * is judged by whether another station answered well. probeTheRest() then asks the unlisted
 * numbers under a reply time of its own, and verdict() turns the four counters into the closing
 * line and the exit status. A port that goes away ends either pass at once, with no verdict line.
 */
#include "cli/check.h"

#include "cli/one_shot.h"
#include "cli/output.h"
#include "cli/scan.h"
#include "cli/sensor_client.h"

#include <QCoreApplication>
#include <QElapsedTimer>

namespace cli {

namespace {

// How one expected station answered.
struct Answer {
    int station = 0;
    ClientResult exchange;
    double responseMs = 0;
    // The three outcomes that count as a damaged reply. Any other failure, silence among them,
    // leaves this false, and the station is then told as missing.
    bool garbled() const {
        const auto outcome = exchange.result.verdict.outcome;
        return outcome == transactions::Outcome::BadChecksum ||
               outcome == transactions::Outcome::TooShort ||
               outcome == transactions::Outcome::WrongLength;
    }
};

Answer ask(SensorClient &client, int station) {
    QElapsedTimer clock;
    clock.start();
    Answer answer{station, readLux(client, station), 0};
    // Nanoseconds to milliseconds: 14230000 becomes 14.23, which say() prints as 14.2. The clock
    // covers the whole readLux() call, not just the time on the wire.
    answer.responseMs = double(clock.nsecsElapsed()) / 1e6;
    return answer;
}

class Check {
public:
    Check(SensorClient &client, const Options &options, int baud, Output &out)
        : m_client(client), m_options(options), m_baud(baud), m_out(out) {}

    int run() {
        for (const int station : m_options.stations) {
            m_answers.append(ask(m_client, station));
            if (m_answers.last().exchange.portGone())
                return m_out.failed(m_answers.last().exchange);
        }
        // A garbled station is itself not good, so a good answer found here comes from another
        // station and shows that the line can carry a valid reply. With no good answer at all the
        // line itself may be at fault, and a garbled station is told as missing instead of
        // doubled.
        const bool othersClean = std::any_of(m_answers.begin(), m_answers.end(),
                                             [](const Answer &a) { return a.exchange.good(); });
        for (const Answer &answer : m_answers)
            tell(answer, othersClean);
        if (const auto status = probeTheRest())
            return *status;
        return verdict();
    }

private:
    // A station that answers; one whose replies collide or fail their checksum while others
    // answer cleanly; one that is silent or fails otherwise.
    void tell(const Answer &answer, bool othersClean) {
        if (answer.exchange.good()) {
            ++m_good;
            say(answer.station, answer.exchange.firstRegister(), answer.responseMs,
                QStringLiteral("ok"));
        } else if (answer.garbled() && othersClean) {
            ++m_doubled;
            say(answer.station, {}, {},
                QCoreApplication::translate("cli", "two sensors may share station %1 (%2)")
                    .arg(answer.station)
                    .arg(outcomeWord(answer.exchange)));
        } else {
            ++m_missing;
            say(answer.station, {}, {},
                QCoreApplication::translate("cli", "missing (%1)")
                    .arg(outcomeWord(answer.exchange)));
        }
    }

    // "station 7  lux 1234  14.2 ms  ok", or its JSON object.
    void say(int station, std::optional<int> lux, std::optional<double> ms, const QString &what) {
        // JSON takes these pairs as they are; the text form below drops the outcome's name and
        // puts the unit after the time. An absent lux or ms leaves no field, where a zero could
        // pass for a measurement.
        QList<std::pair<QString, QString>> fields{
            {QStringLiteral("station"), QString::number(station)}};
        if (lux)
            fields.append({QStringLiteral("lux"), QString::number(*lux)});
        if (ms)
            fields.append({QStringLiteral("ms"), QString::number(*ms, 'f', 1)});
        fields.append({QStringLiteral("outcome"), what});
        if (m_out.json()) {
            m_out.result(fields);
            return;
        }
        QStringList parts;
        for (const auto &[name, value] : fields)
            parts << (name == u"outcome" ? value
                      : name == u"ms"    ? value + QStringLiteral(" ms")
                                         : name + u' ' + value);
        m_out.data(parts.join(QStringLiteral("  ")) + u'\n');
    }

    // Every other station, each probed as scan probes it.
    std::optional<int> probeTheRest() {
        // A local object, so it lasts for the whole loop. The reply time is set only now, so the
        // listed stations were asked under the one the client already had.
        const FirstByteBound bound(m_client.engine());
        // At the line's rate: no longer than the wire needs, unless --timeout says so.
        m_client.engine().setReplyTime(survey::lookTime(survey::reachOf(m_client.line()), m_baud,
                                                        m_options.timeoutMs, kShortestTimeoutMs));
        for (int station = 1; station <= kHighestStation; ++station) {
            if (m_options.stations.contains(station))
                continue;
            const ClientResult answer = readLux(m_client, station);
            if (answer.portGone())
                return m_out.failed(answer);
            // Silence is the normal result here, and a garbled reply is passed over in the same
            // way: only a good answer makes a station unexpected.
            if (!answer.good())
                continue;
            ++m_unexpected;
            say(station, answer.firstRegister(), {},
                QCoreApplication::translate("cli", "answers, not expected"));
        }
        return std::nullopt;
    }

    int verdict() {
        const QString text =
            QCoreApplication::translate(
                "cli", "check: %1 of %2 stations answer; %3 missing, %4 doubled, %5 not expected")
                .arg(m_good)
                .arg(m_options.stations.size())
                .arg(m_missing)
                .arg(m_doubled)
                .arg(m_unexpected);
        if (m_out.json())
            m_out.result({{QStringLiteral("check"), text}});
        else
            m_out.data(text + u'\n');
        // Unexpected stations are reported but leave the status alone. With three listed and all
        // good, one extra station still gives 0 + 0 and kDone; with one of the three silent, 1 + 0
        // gives kNoGoodAnswer.
        return m_out.finished(m_missing + m_doubled == 0 ? kDone : kNoGoodAnswer);
    }

    SensorClient &m_client;
    const Options &m_options;
    int m_baud;
    Output &m_out;
    QList<Answer> m_answers;
    // tell() raises exactly one of the first three for each listed station, so together they match
    // the number of answers; m_unexpected counts unlisted stations.
    int m_good = 0, m_missing = 0, m_doubled = 0, m_unexpected = 0;
};

} // namespace

int checkCommand(SensorClient &client, const Options &options, int baud, Output &out) {
    return Check(client, options, baud, out).run();
}

} // namespace cli
