#pragma once

#include "survey/line_requests.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QTimer>
#include <optional>
#include <utility>

namespace survey {

// What the line view knows of one station found on the line.
struct StationRow {
    int station = 0;
    int baud = 0;           // the rate it was found at: only those at the port's rate are polled
    std::optional<int> lux; // the last good reading
    bool answering = true;  // false since its last poll failed
    int good = 0;
    int failed = 0;
    std::optional<int> responseMs; // of its last good reply
    QList<int> trend;              // its last readings, oldest first
};

// The line at a glance: a scan of the stations at the port's rate and the address read (which
// a sensor alone on the line answers, at whatever number it has), then every station found
// polled in turn, one request in flight, the engine keeping the line's silences between them.
// A station can be given another number between two polls.
class LineSurvey final : public QObject {
    Q_OBJECT
public:
    enum class Phase { Idle, Scanning, Settling, Polling };
    enum class Refusal {
        MainPolls,     // the main window polls: the line is its own
        PortClosed,    // a request found the port closed: everything stopped
        NotPolling,    // a renumbering asked while no station is polled
        NumberInUse,   // the number to give answers on the line already
        ChangeRefused, // the address change's own tests refused it (its message was told)
        ChangePending, // one renumbering waits already
    };
    // The readings a row keeps for its trend line.
    static constexpr int kTrendLength = 60;
    // A round of polls takes at least this long: a short line is not hammered.
    static constexpr int kShortestRoundMs = 500;
    // After the address read, the quiet a standard slave on the line needs before it frames
    // requests again.
    static constexpr int kResynchronisationMs = 750;

    explicit LineSurvey(LineRequests &line, QObject *parent = nullptr);

    // The rates a scan tries when it tries them all, as the command line's scan does.
    static QList<int> allRates() { return {4800, 9600, 14400, 19200}; }

    // A new scan of first to last at each of the rates (none: the port's own; through a
    // gateway only the port's own), then the stations found at the port's rate polled; false
    // (refused) while the main window polls.
    bool scan(int first, int last, const QList<int> &rates = {});
    // Ends the scan or the polling once the exchange in flight has ended; the main window has
    // the line again.
    void stop();
    // Gives the station the number typed, through the address change, between two polls.
    bool renumber(int station, const QString &target);

    Phase phase() const { return m_phase; }
    // Through a gateway a scan makes one pass, at the line's rate, whatever rates it is given.
    Reach reach() const { return m_line.reach(); }
    const QList<StationRow> &rows() const { return m_rows; }
    // The row of the station found at the port's rate, or at this rate; -1 when there is none.
    int rowOf(int station) const { return rowOf(station, m_line.portRate()); }
    int rowOf(int station, int baud) const;
    // Polled: found at the port's rate.
    bool polled(const StationRow &row) const { return row.baud == m_line.portRate(); }

Q_SIGNALS:
    void phaseChanged(survey::LineSurvey::Phase phase);
    // Probes made of all the scan's probes (at each rate, the address read is the last).
    void progress(int done, int total);
    void rowAdded(int row);
    void rowChanged(int row);
    void refused(survey::LineSurvey::Refusal why);
    void renumbered(int from, int to);
    void renumberFailed(int from, int to, transactions::Outcome outcome);

private:
    void onEnded(const transactions::Result &result);
    void onScanResult(const transactions::Result &result);
    void onPollResult(const transactions::Result &result);
    void onChangeResult(const transactions::Result &result);
    void noteLate(const QByteArray &reply);
    void sendNext();
    void sendScanProbe();
    void endOfRate();
    void startPolling();
    void pollNext();
    void query(int station);
    void setPhase(Phase phase);
    void finish();
    int addRow(int station, std::optional<int> lux);

    LineRequests &m_line;
    Phase m_phase = Phase::Idle;
    QList<StationRow> m_rows;
    bool m_inFlight = false;
    bool m_stopAsked = false;
    QTimer m_pause; // the quiet after the address read, the rest of a short round
    QElapsedTimer m_sentClock;
    QElapsedTimer m_roundClock;
    // The scan: its range, the next station to probe, and whether the address read went.
    int m_first = 1;
    int m_last = 1;
    QList<int> m_rates;
    qsizetype m_rateIndex = 0;
    int m_nextProbe = 1;
    bool m_addressAsked = false;
    bool m_aloneAsked = false;
    int m_nextPoll = 0;                                // the row polled next
    std::optional<std::pair<int, QString>> m_renumber; // station and number typed, waiting
};

} // namespace survey
