#include "cli/scan.h"

#include "cli/one_shot.h"
#include "cli/output.h"
#include "cli/sensor_client.h"
#include "link/qt_serial_component.h"

#include <cmath>
#include <unistd.h>

namespace cli {

namespace {

// The progress of a scan on standard error, when that is a terminal.
class Progress {
public:
    Progress() : m_shown(::isatty(STDERR_FILENO) == 1) {}
    ~Progress() { clear(); }
    void show(int baud, int station, int first, int last) {
        if (!m_shown)
            return;
        constexpr int kWidth = 30;
        const int done = kWidth * (station - first + 1) / std::max(1, last - first + 1);
        print(stderr, QStringLiteral("\r[%1%2] %3 baud, station %4 of %5-%6 ")
                          .arg(QString(done, u'#'), QString(kWidth - done, u' '))
                          .arg(baud)
                          .arg(station)
                          .arg(first)
                          .arg(last));
    }
    void clear() {
        if (m_shown)
            print(stderr, QStringLiteral("\r\033[K"));
    }

private:
    bool m_shown;
};

// What a scan stopped at the rate with this index and this station did not reach.
QString notProbed(const ScanOptions &options, qsizetype rateIndex, int station) {
    QStringList left;
    for (qsizetype i = rateIndex; i < options.bauds.size(); ++i) {
        const int from = i == rateIndex ? station : options.first;
        left << QStringLiteral("%1 baud stations %2-%3")
                    .arg(options.bauds[i])
                    .arg(from)
                    .arg(options.last);
    }
    return left.join(QStringLiteral(", "));
}

// One scan in progress: the sensors found so far and where it stopped.
class Scan {
public:
    Scan(SensorClient &client, const ScanOptions &options, Output &out)
        : m_client(client), m_options(options), m_out(out) {}

    // The stations at one rate; the status when the port went away.
    std::optional<int> atRate(qsizetype rateIndex) {
        const int baud = m_options.bauds[rateIndex];
        const Exchange addressed =
            m_client.run([](transactions::Transactions &t) { t.addressRead(); });
        if (addressed.portGone())
            return portGone(addressed, rateIndex, m_options.first);
        QString alone;
        if (addressed.good()) {
            alone = QString::number(addressed.result.address.value_or(0));
            const Exchange reading = probe(alone);
            report(baud, alone, reading.good() ? lux(reading) : QStringLiteral("-"));
        }
        for (int station = m_options.first; station <= m_options.last; ++station) {
            if (QString::number(station) == alone)
                continue;
            m_progress.show(baud, station, m_options.first, m_options.last);
            const Exchange answer = probe(QString::number(station));
            if (answer.portGone())
                return portGone(answer, rateIndex, station);
            if (answer.good())
                report(baud, QString::number(station), lux(answer));
        }
        return std::nullopt;
    }

    int found() const { return m_found; }
    void done() { m_progress.clear(); }

private:
    static QString lux(const Exchange &reading) { return QString::number(reading.firstRegister()); }

    Exchange probe(const QString &station) {
        return m_client.run([&](transactions::Transactions &t) { t.dataQuery(query(station, 1)); });
    }

    void report(int baud, const QString &station, const QString &lux) {
        m_progress.clear();
        ++m_found;
        m_out.found(baud, station, lux);
    }

    int portGone(const Exchange &exchange, qsizetype rateIndex, int station) {
        m_progress.clear();
        return m_out.error(kPortNotOpen,
                           QStringLiteral("%1; not probed: %2")
                               .arg(exchange.reason, notProbed(m_options, rateIndex, station)));
    }

    SensorClient &m_client;
    const ScanOptions &m_options;
    Output &m_out;
    Progress m_progress;
    int m_found = 0;
};

} // namespace

// A probe waits for what the wire needs: the 8-byte request and the 7-byte reply at 10 bits
// a character, the 3.5-character silence that ends the request (1.75 ms above 19200 baud),
// and a margin for the sensor's turnaround and a USB adapter's latency.
std::chrono::milliseconds probeTime(int baud) {
    constexpr double kMarginMs = 20;
    const double wireMs = (8 + 7) * 10.0 * 1000 / baud;
    const double silenceMs = baud > 19200 ? 1.75 : 3.5 * 11 * 1000 / baud;
    return std::chrono::milliseconds(
        static_cast<long long>(std::ceil(wireMs + silenceMs + kMarginMs)));
}

int scanCommand(seriallink::QtSerialComponent &comm, SensorClient &client, int restoreBaud,
                const ScanOptions &options, Output &out) {
    Scan scan(client, options, out);
    for (qsizetype r = 0; r < options.bauds.size(); ++r) {
        comm.setSettings(seriallink::SerialSettings{options.bauds[r]});
        client.engine().setReplyTime(probeTime(options.bauds[r]));
        if (const auto status = scan.atRate(r))
            return *status;
    }
    scan.done();
    comm.setSettings(seriallink::SerialSettings{restoreBaud});
    client.engine().setReplyTime(transactions::Transactions::kReplyTime);
    if (!scan.found())
        return out.finished(out.error(kNoGoodAnswer, QStringLiteral("no sensor answered")));
    return out.finished(kDone);
}

} // namespace cli
