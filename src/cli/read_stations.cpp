/*
 * Reads the given stations once through a StationRound, hands each reading to WatchRows and works
 * out the exit status. The round's first callback takes a reading and may stop the round; its
 * second ends the event loop this function waits in.
 */
#include "cli/read_stations.h"

#include "cli/output.h"
#include "cli/sensor_client.h"
#include "cli/stations.h"
#include "cli/watch_rows.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <algorithm>

namespace cli {

int readStationsCommand(SensorClient &client, const Options &options, const QString &port,
                        Output &out) {
    const QList<int> stations =
        options.stations.isEmpty() ? QList<int>{options.station.toInt()} : options.stations;
    WatchRows rows(out, options, port, !options.stations.isEmpty());
    if (const int status = rows.open(); status != kDone)
        return status;
    StationRound round(client, stations);
    int status = kDone;
    QEventLoop loop;
    round.start(
        [&](const Reading &reading) {
            if (!rows.add(reading)) {
                status = rows.writeFailed();
                round.stop();
            } else if (reading.portGone) {
                // Said once: with several in flight, each of them ends so.
                if (status != kPortNotOpen)
                    status = out.error(kPortNotOpen, reading.reason);
                round.stop();
            } else if (!reading.good()) {
                print(stderr, QCoreApplication::translate("cli", "rx4418k: station %1: %2\n")
                                  .arg(reading.station)
                                  .arg(reading.reason));
                // max keeps a graver status already set: a silent station told after the port went
                // away leaves 3, not 1.
                status = std::max(status, int(kNoGoodAnswer));
            }
        },
        [&] { loop.quit(); });
    // A round that ended inside start has already called quit, which does nothing to a loop not
    // yet running; exec would then never return.
    if (round.busy())
        loop.exec();
    return out.finished(status);
}

} // namespace cli
