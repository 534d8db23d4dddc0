#include "cli/scan.h"

#include <QCoreApplication>

#include "cli/one_shot.h"
#include "cli/output.h"
#include "cli/sensor_client.h"
#include "codec/frame.h"
#include "link/serial_component.h"
#include "transactions/reply_decoding.h"

#include <QEventLoop>
#include <QSet>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <optional>
#include <unistd.h>
#include <utility>

namespace cli {

namespace {

// After the address read, the quiet a standard slave needs before it frames requests again:
// libmodbus-based ones drop what they misread after 500 ms without a byte (510 ms of silence
// was enough on a pty, 500 ms was not), with a margin for a busy host or a slow adapter.
constexpr std::chrono::milliseconds kResynchronisation{750};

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
        const QString bar =
            QStringLiteral("\r[%1%2] ").arg(QString(done, u'#'), QString(kWidth - done, u' '));
        print(stderr, bar + QCoreApplication::translate("cli", "%1 baud, station %2 of %3-%4 ")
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
        if (from > options.last)
            continue;
        left << QCoreApplication::translate("cli", "%1 baud stations %2-%3")
                    .arg(options.bauds[i])
                    .arg(from)
                    .arg(options.last);
    }
    return left.join(QStringLiteral(", "));
}

// A pause in the event loop, never a blocking sleep. Bytes heard during it start it again:
// the line must have been quiet for the whole time.
class Quiet {
public:
    Quiet() {
        m_timer.setSingleShot(true);
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, &m_loop, &QEventLoop::quit);
    }
    void wait(std::chrono::milliseconds time) {
        m_timer.start(time);
        m_loop.exec();
    }
    void heard() {
        if (m_timer.isActive())
            m_timer.start();
    }

private:
    QEventLoop m_loop;
    QTimer m_timer;
};

// One scan in progress: the sensors found so far and where it stopped.
class Scan {
public:
    Scan(SensorClient &client, const ScanOptions &options, Output &out)
        : m_client(client), m_options(options), m_out(out) {
        m_client.setHeardAfter([this](const transactions::Result &result) {
            m_quiet.heard();
            lateReply(result.reply);
        });
    }
    ~Scan() { m_client.setHeardAfter(nullptr); }

    // The stations at one rate, then the address read; the status when the port went away.
    // Standard slaves frame a request by its function code and misread what follows the
    // address read's, so it goes last, and the line is left quiet after it until they have
    // found their feet again.
    std::optional<int> atRate(qsizetype rateIndex) {
        m_baud = m_options.bauds[rateIndex];
        m_foundHere.clear();
        for (int station = m_options.first; station <= m_options.last; ++station) {
            m_progress.show(m_baud, station, m_options.first, m_options.last);
            m_probedUpTo = station;
            const ClientResult answer = probe(station);
            if (answer.portGone())
                return portGone(answer, rateIndex, station);
            if (answer.good())
                report(station, lux(answer));
            else
                lateReply(answer.result.reply); // an earlier station's, cut into this probe
        }
        const ClientResult addressed =
            m_client.run([](transactions::Transactions &t) { t.readAddress(); });
        if (addressed.portGone())
            return portGone(addressed, rateIndex, m_options.last + 1);
        if (!addressed.good())
            lateReply(addressed.result.reply);
        m_quiet.wait(kResynchronisation);
        if (addressed.good())
            return alone(*addressed.result.address, rateIndex);
        return std::nullopt;
    }

    int found() const { return m_found; }
    void done() { m_progress.clear(); }

private:
    static QString lux(const ClientResult &reading) {
        return QString::number(reading.firstRegister());
    }

    // The one sensor on the line named its address: read it there unless it was found already.
    std::optional<int> alone(int station, qsizetype rateIndex) {
        if (m_foundHere.contains(station))
            return std::nullopt;
        const ClientResult reading = probe(station);
        if (reading.portGone())
            return portGone(reading, rateIndex, m_options.last + 1);
        report(station, reading.good() ? lux(reading) : QStringLiteral("-"));
        return std::nullopt;
    }

    ClientResult probe(int station) { return readLux(m_client, station); }

    // A reply that checks and names a station probed at this rate counts for that station,
    // whenever it came.
    void lateReply(const QByteArray &bytes) {
        const auto reply = transactions::oneRegisterReply(bytes);
        if (reply && reply->first >= m_options.first && reply->first <= m_probedUpTo &&
            !m_foundHere.contains(reply->first))
            report(reply->first, QString::number(reply->second));
    }

    void report(int station, const QString &lux) {
        m_progress.clear();
        ++m_found;
        m_foundHere.insert(station);
        m_out.found(m_baud, QString::number(station), lux);
    }

    int portGone(const ClientResult &exchange, qsizetype rateIndex, int station) {
        m_progress.clear();
        const QString left = notProbed(m_options, rateIndex, station);
        return m_out.error(kPortNotOpen,
                           left.isEmpty() ? exchange.reason
                                          : QCoreApplication::translate("cli", "%1; not probed: %2")
                                                .arg(exchange.reason, left));
    }

    SensorClient &m_client;
    const ScanOptions &m_options;
    Output &m_out;
    Progress m_progress;
    Quiet m_quiet;
    int m_baud = 0;
    int m_probedUpTo = 0;
    QSet<int> m_foundHere; // the stations found at this rate
    int m_found = 0;
};

} // namespace

FirstByteBound::FirstByteBound(transactions::Transactions &engine) : m_engine(engine) {
    m_engine.setReplyBound(transactions::Transactions::ReplyBound::FirstByte);
}

FirstByteBound::~FirstByteBound() {
    m_engine.setReplyBound(transactions::Transactions::ReplyBound::WholeReply);
}

int scanCommand(seriallink::SerialComponent &comm, SensorClient &client, int restoreBaud,
                const ScanOptions &options, Output &out) {
    // Which rates and how long each probe waits depend on whether a gateway stands between.
    const survey::Reach reach = survey::reachOf(comm);
    ScanOptions used = options;
    used.bauds = survey::scanRates(reach, restoreBaud, options.bauds);
    Scan scan(client, used, out);
    const FirstByteBound bound(client.engine());
    for (qsizetype r = 0; r < used.bauds.size(); ++r) {
        comm.setSettings(seriallink::SerialSettings{used.bauds[r]});
        client.engine().setReplyTime(
            survey::scanProbeTime(reach, used.bauds[r], options.timeoutMs));
        if (const auto status = scan.atRate(r))
            return *status;
    }
    scan.done();
    comm.setSettings(seriallink::SerialSettings{restoreBaud});
    client.engine().setReplyTime(options.timeoutMs ? std::chrono::milliseconds(*options.timeoutMs)
                                                   : transactions::Transactions::kReplyTime);
    if (!scan.found())
        return out.finished(
            out.error(kNoGoodAnswer, QCoreApplication::translate("cli", "no sensor answered")));
    return out.finished(kDone);
}

} // namespace cli
