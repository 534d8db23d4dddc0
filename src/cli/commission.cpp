/*
 * Gives new sensors their station numbers one at a time. For each number of the list numberOne()
 * looks whether it is taken, waits for a sensor, changes its address, journals that, checks the
 * result and waits for the next sensor. False from it ends the whole run, while a number passed
 * over returns true. Pauses and the wait for Enter share the event loop m_wait, which a signal
 * also quits. m_stop remembers that signal, and m_status keeps a port failure for summary() to
 * return.
 */
#include "cli/commission.h"

#include "cli/change_journal.h"
#include "cli/line_choice.h"
#include "cli/one_shot.h"
#include "cli/output.h"
#include "cli/scan.h"
#include "cli/sensor_client.h"
#include "platform/signal_notifier.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QTimer>
#include <csignal>
#include <unistd.h>

namespace cli {

namespace {

constexpr std::chrono::milliseconds kLookAgain{500};

class Commission {
public:
    Commission(SensorClient &client, const Options &options, const Line &line, Output &out)
        : m_client(client), m_options(options), m_line(line), m_out(out),
          m_ended({SIGINT, SIGTERM}) {
        // quit() does nothing to a loop that is not running, so a signal that comes outside m_wait
        // would be lost without m_stop, which the loops test.
        QObject::connect(&m_ended, &platform::SignalNotifier::signalled, &m_ended, [this] {
            m_stop = true;
            m_wait.quit();
        });
        // A repeating timer would go on firing after pause() and could cut short a later wait for
        // Enter.
        m_pause.setSingleShot(true);
        QObject::connect(&m_pause, &QTimer::timeout, &m_wait, &QEventLoop::quit);
    }

    int run() {
        // Each look waits as a probe of scan does: a silent station costs no whole second.
        const FirstByteBound bound(m_client.engine());
        m_client.engine().setReplyTime(survey::scanProbeTime(survey::reachOf(m_client.line()),
                                                             m_line.baud, m_options.timeoutMs));
        for (const int number : m_options.stations) {
            // m_stop is tested first, so no further number is started after a signal. However the
            // loop ends, summary() still reports the sensors already numbered.
            if (m_stop || !numberOne(number))
                break;
        }
        return summary();
    }

private:
    // One sensor numbered, or the number passed over; false when it ends here.
    bool numberOne(int number) {
        // A taken number is found before the installer is asked for a sensor. Returning true moves
        // on to the next number: with 2 in use and 3 free, the new sensor becomes 3.
        if (answersAt(number)) {
            note(QCoreApplication::translate("cli",
                                             "station %1 already answers on the line: passed over")
                     .arg(number));
            return true;
        }
        // The wait can last for minutes, so the first look at the number may be out of date
        // afterwards. Without the second look, a sensor connected meanwhile would end up sharing
        // its number with the changed one.
        const auto present = waitForOne();
        if (!present)
            return false;
        if (answersAt(number)) { // plugged in meanwhile
            note(QCoreApplication::translate("cli",
                                             "station %1 already answers on the line: passed over")
                     .arg(number));
            return true;
        }
        // Taken before the request, so the journal gets the time of sending and not the end of the
        // exchange.
        const QDateTime sent = QDateTime::currentDateTime();
        const ClientResult changed =
            runOrRefuse(forms::addressChange({QString::number(*present), QString::number(number)}),
                        [this](const transactions::AddressChange &change) {
                            return m_client.run([change](transactions::Transactions &t) {
                                t.changeAddress(change);
                            });
                        });
        // Called before the result is judged, so a change that failed is handed to the journal
        // too.
        journalChange(changed.result, sent, QString::number(*present), m_line);
        // A failed change does not prove that nothing changed: the sensor may have taken the
        // number and its confirmation been lost. The note therefore rests on fresh queries, where
        // bytes of any kind from the new number, even a damaged reply, count as somebody being
        // there.
        if (!changed.good()) {
            // The request reached every sensor at the old number: with two there, both took it.
            note(QCoreApplication::translate("cli", "the change to %1 failed (%2)%3")
                     .arg(number)
                     .arg(outcomeWord(changed))
                     .arg(answersAt(number) || !query(number).result.reply.isEmpty()
                              ? QCoreApplication::translate(
                                    "cli", ": station %1 answers now; check it before going on")
                                    .arg(number)
                              : QCoreApplication::translate("cli", "; nothing was numbered")));
            return false;
        }
        if (!checked(number, *present))
            return false;
        // Added only after the check, so a sensor that failed it is left out of the summary. The
        // last number returns at once because no sensor follows: with 2 3 4 there is no wait after
        // 4.
        m_numbered << number;
        return m_options.stations.last() == number || nextSensor(number);
    }

    // It answers a data query at its new number and no more at the old one.
    bool checked(int number, int present) {
        const ClientResult reading = query(number);
        // For a change from 1 to 5, station 5 must give a good reading and station 1 must not; a
        // good answer at 1 means that a sensor still holds the old number. Were both numbers
        // equal, the second query would only find the same sensor, so it is left out.
        if (!reading.good() || (present != number && query(present).good())) {
            // The address read names no station, so it can find the sensor wherever it ended up.
            const ClientResult where = address();
            note(QCoreApplication::translate(
                     "cli", "the check after the change to %1 failed: the sensor now answers at %2")
                     .arg(number)
                     .arg(where.good() ? QString::number(*where.result.address)
                                       : QCoreApplication::translate("cli", "no address")));
            return false;
        }
        label(number, reading.firstRegister());
        return true;
    }

    // The one sensor connected: its present number; empty when it ends meanwhile.
    std::optional<int> waitForOne() {
        note(m_options.from
                 ? QCoreApplication::translate("cli", "waiting for a sensor at station %1…")
                       .arg(*m_options.from)
                 : QCoreApplication::translate(
                       "cli", "waiting for a sensor (the address read, twice a second)…"));
        // Keeps a note from being repeated at each look while the same state lasts. A look that
        // finds neither state clears it, so the note can come again later.
        bool told = false;
        while (!m_stop) {
            const ClientResult found = m_options.from ? query(*m_options.from) : address();
            // The only failure that ends the wait; after the others it looks again. The status is
            // kept because summary() returns it in preference to one based on the count.
            if (found.portGone()) {
                m_status = m_out.failed(found);
                return std::nullopt;
            }
            if (found.good() && !m_options.from && isGiven(*found.result.address)) {
                // One numbered before, left on the line or connected again: not a new one.
                if (!told)
                    note(QCoreApplication::translate(
                             "cli", "the sensor that answers is at %1, a number of the list: "
                                    "connect a new sensor alone")
                             .arg(*found.result.address));
                told = true;
                pause(kLookAgain);
                continue;
            }
            if (found.good())
                return m_options.from ? *m_options.from : int(*found.result.address);
            // Only a bad checksum is taken for two sensors talking at once. Other failures,
            // silence above all, are waited out without a note.
            const bool collided =
                found.result.verdict.outcome == transactions::Outcome::BadChecksum;
            if (collided && !told)
                note(QCoreApplication::translate(
                    "cli",
                    "two sensors answer at once: connect one at a time; nothing is changed"));
            told = collided;
            pause(kLookAgain);
        }
        return std::nullopt;
    }

    // Enter, or with --auto the sensor gone from its new number.
    bool nextSensor(int number) {
        if (m_options.automatic) {
            note(QCoreApplication::translate("cli", "unplug it; the next one then"));
            // Any failed query ends this wait, a lost port included. If the port is still gone,
            // waitForOne() meets that at the next number and records the status.
            while (!m_stop && answersAt(number))
                pause(kLookAgain);
            return !m_stop;
        }
        note(QCoreApplication::translate("cli", "connect the next sensor alone and press Enter"));
        // Lives only for this wait, so the locals its handler refers to are still there whenever
        // it runs, and input is not consumed at other times.
        QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
        bool ended = false;
        QObject::connect(&input, &QSocketNotifier::activated, &m_wait, [&] {
            char byte = 0;
            // One byte for each activation, so characters typed before the newline are read and
            // dropped. Zero from read() is the end of the input and a negative value an error;
            // both end the run, since no Enter can be read.
            ended = ::read(STDIN_FILENO, &byte, 1) <= 0;
            if (ended || byte == '\n')
                m_wait.quit();
        });
        m_wait.exec();
        return !m_stop && !ended;
    }

    bool answersAt(int station) { return query(station).good(); }
    bool isGiven(int station) const { return m_options.stations.contains(station); }

    ClientResult query(int station) { return readLux(m_client, station); }
    ClientResult address() {
        return m_client.run([](transactions::Transactions &t) { t.readAddress(); });
    }

    // Waits in an event loop and not in a sleep, so a signal can be handled meanwhile and ends the
    // pause early.
    void pause(std::chrono::milliseconds time) {
        m_pause.start(time);
        m_wait.exec();
    }

    // What happens, on standard error: the label lines are the results.
    void note(const QString &text) { print(stderr, QStringLiteral("rx4418k: ") + text + u'\n'); }

    void label(int number, int lux) {
        if (m_out.json())
            m_out.result({{QStringLiteral("station"), QString::number(number)},
                          {QStringLiteral("lux"), QString::number(lux)},
                          {QStringLiteral("outcome"), QStringLiteral("ok")}});
        else
            m_out.data(QStringLiteral("station %1  lux %2  ok\n").arg(number).arg(lux));
    }

    int summary() {
        QStringList numbers;
        for (const int number : m_numbered)
            numbers << QString::number(number);
        const QString text = QCoreApplication::translate("cli", "numbered %1 of %2: %3")
                                 .arg(m_numbered.size())
                                 .arg(m_options.stations.size())
                                 .arg(numbers.isEmpty() ? QCoreApplication::translate("cli", "none")
                                                        : numbers.join(u' '));
        if (m_out.json())
            m_out.result({{QStringLiteral("numbered"), numbers.join(u',')}});
        note(text);
        if (m_status != kDone)
            return m_status;
        // Numbers passed over are not in m_numbered: with twenty listed and one already in use, 19
        // is not 20 and finished() is given kNoGoodAnswer.
        return m_out.finished(m_numbered.size() == m_options.stations.size() ? kDone
                                                                             : kNoGoodAnswer);
    }

    SensorClient &m_client;
    const Options &m_options;
    const Line &m_line;
    Output &m_out;
    platform::SignalNotifier m_ended;
    QEventLoop m_wait;
    QTimer m_pause;
    QList<int> m_numbered;
    bool m_stop = false;
    int m_status = kDone;
};

} // namespace

int commissionCommand(SensorClient &client, const Options &options, const Line &line, Output &out) {
    return Commission(client, options, line, out).run();
}

} // namespace cli
