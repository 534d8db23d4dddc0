/*
 * Turns the line's totals and the sensors' tallies into text: one line for the whole, then one for
 * each sensor in the order given.
 */
#include "sim/summary.h"

namespace sim {

QString formatSummary(const LineSummary &summary) {
    QString text = QStringLiteral("summary: %1 baud, %2 line: collisions %3, noise bytes %4\n")
                       .arg(summary.baud)
                       .arg(summary.timed ? QStringLiteral("timed") : QStringLiteral("instant"))
                       .arg(summary.collisions)
                       .arg(summary.noiseBytes);
    for (const SensorTally &s : summary.sensors) {
        const QString moved =
            s.address == s.station ? QString() : QStringLiteral(" (now %1)").arg(s.address);
        // Each arg fills the lowest marker left, so the calls must follow the numbering. A sensor
        // moved from 1 to 9 reads "station 1 (now 9)".
        text += QStringLiteral("summary: station %1%2: heard %3, answered %4, bad %5, gaps %6, "
                               "collisions %7, dropped %8\n")
                    .arg(s.station)
                    .arg(moved)
                    .arg(s.heard)
                    .arg(s.answered)
                    .arg(s.bad)
                    .arg(s.gaps)
                    .arg(s.collisions)
                    .arg(s.dropped);
    }
    return text;
}

} // namespace sim
