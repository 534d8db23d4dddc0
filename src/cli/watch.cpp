#include "cli/watch.h"

#include "cli/one_shot.h"
#include "cli/output.h"
#include "cli/sensor_client.h"
#include "link/reopening.h"
#include "link/signal_notifier.h"
#include "transactions/periodic_timer.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QTextStream>
#include <QTimer>

namespace cli {

namespace {

// The rows of one watch: printed lines or JSON objects, and CSV; stops at the first row a
// destination refuses.
class WatchRows {
public:
    WatchRows(Output &out, const WatchOptions &options) : m_out(out), m_options(options) {}

    int open() {
        if (m_options.csv.isEmpty())
            return kDone;
        QString why;
        if (!openCsv(m_file, m_options.csv, &why))
            return m_out.error(
                kUsage,
                QCoreApplication::translate("cli", "cannot write %1: %2").arg(m_options.csv, why));
        m_csv.setDevice(&m_file);
        return writeCsv(kCsvHeader) ? kDone : writeFailed();
    }

    // False once a row did not get out whole.
    bool add(const QString &time, const QString &lux, const QString &outcome) {
        bool written = true;
        if (m_out.json() || m_options.csv != u"-")
            written = m_out.poll(time, lux, outcome);
        if (written && m_csv.device())
            written = writeCsv(csvRow(time, lux, outcome));
        if (written)
            ++m_rows;
        return written;
    }

    // The error of the destination that refused a row, with how many rows it took whole.
    int writeFailed() {
        const bool csvFailed = m_csv.device() && m_csv.status() != QTextStream::Ok;
        const QString where = csvFailed && m_options.csv != u"-"
                                  ? m_options.csv
                                  : QCoreApplication::translate("cli", "standard output");
        const QString why = csvFailed ? m_file.errorString() : m_out.writeFailure();
        return m_out.error(kOutputFailed,
                           QCoreApplication::translate("cli", "cannot write %1: %2; %3 %4 written")
                               .arg(where, why)
                               .arg(m_rows)
                               .arg(m_rows == 1 ? QCoreApplication::translate("cli", "row")
                                                : QCoreApplication::translate("cli", "rows")));
    }

private:
    bool writeCsv(const QString &text) {
        m_csv << text;
        m_csv.flush();
        return m_csv.status() == QTextStream::Ok && m_file.error() == QFileDevice::NoError;
    }

    Output &m_out;
    const WatchOptions &m_options;
    QFile m_file;
    QTextStream m_csv;
    long long m_rows = 0;
};

struct WatchTally {
    long long polls = 0, good = 0, lost = 0;
    double sum = 0, lowest = 0, highest = 0;

    void addGood(double value) {
        lowest = good ? std::min(lowest, value) : value;
        highest = good ? std::max(highest, value) : value;
        sum += value;
        ++good;
    }
    QString summary() const {
        QString text = QCoreApplication::translate("cli", "polls %1, good %2, failed %3")
                           .arg(polls)
                           .arg(good)
                           .arg(polls - good);
        if (good)
            text += QCoreApplication::translate("cli", ", lux min %1 mean %2 max %3")
                        .arg(lowest)
                        .arg(sum / double(good), 0, 'f', 1)
                        .arg(highest);
        if (lost)
            text += QStringLiteral(", port lost %1").arg(lost);
        return text;
    }
};

// One watch in progress: its polls, their rows and tally, and why it stopped.
class Watch {
public:
    Watch(SensorClient &client, const Options &options, Output &out)
        : m_client(client), m_options(options), m_out(out), m_rows(out, options.watch) {}

    int run() {
        if (const int status = m_rows.open(); status != kDone)
            return status;
        transactions::PeriodicTimer timer;
        QObject::connect(&timer, &transactions::PeriodicTimer::timeout, &timer, [this] { poll(); });
        seriallink::QuitOnSignal quitOnSignal;
        // A lost line is opened again while the watch goes on; its polls say "port lost".
        seriallink::Reopening reopening(m_client.line(), [] { return true; });
        timer.setInterval(m_options.watch.periodMs);
        timer.start();
        // The first at once, the rest on the period; from inside the event loop, so that a
        // poll that ends at once can end the loop too.
        QTimer::singleShot(0, &timer, [this] { poll(); });
        QCoreApplication::exec();
        timer.stop();
        print(stderr, m_tally.summary() + u'\n');
        if (m_status != kDone)
            return m_status;
        if (reopening.lost())
            return m_out.error(kPortNotOpen, m_lostReason);
        return m_tally.good == m_tally.polls ? kDone : kNoGoodAnswer;
    }

private:
    bool countReached() const {
        return m_options.watch.count && m_tally.polls >= m_options.watch.count;
    }

    void poll() {
        if (m_client.busy() || m_status != kDone || countReached())
            return;
        ++m_tally.polls;
        const QDateTime sent = QDateTime::currentDateTime();
        m_client.start(
            [this](transactions::Transactions &t) { t.dataQuery(query(m_options.station, 1)); },
            [this, sent](const Exchange &exchange) { ended(sent, exchange); });
    }

    void ended(const QDateTime &sent, const Exchange &exchange) {
        const QString time = sent.toOffsetFromUtc(sent.offsetFromUtc()).toString(Qt::ISODateWithMs);
        QString lux;
        if (exchange.good()) {
            lux = QString::number(exchange.firstRegister());
            m_tally.addGood(exchange.firstRegister());
        }
        if (exchange.portGone()) {
            ++m_tally.lost;
            m_lostReason = exchange.reason;
        }
        if (!m_rows.add(time, lux, outcomeWord(exchange)))
            stop(m_rows.writeFailed());
        else if (countReached())
            QCoreApplication::quit();
    }

    void stop(int why) {
        m_status = why;
        QCoreApplication::quit();
    }

    SensorClient &m_client;
    const Options &m_options;
    Output &m_out;
    WatchRows m_rows;
    WatchTally m_tally;
    QString m_lostReason; // why the last poll found the port gone
    int m_status = kDone;
};

} // namespace

int watchCommand(SensorClient &client, const Options &options, Output &out) {
    return Watch(client, options, out).run();
}

} // namespace cli
