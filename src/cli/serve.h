#pragma once

#include <QStringList>

namespace cli {

// rx4418k serve CONFIG: the line of a configuration file polled for as long as the process
// runs, as watch polls it, with its outputs (CSV, MQTT, Prometheus's /metrics); SIGHUP reads
// the file again (a bad new file keeps the old one and says why), SIGTERM ends it within 3 s.
// Logs one line an event on standard error, with journald's priority prefixes; tells systemd
// when it is ready and, with a watchdog, that the poll loop goes round.
int serveCommand(const QStringList &arguments);

} // namespace cli
