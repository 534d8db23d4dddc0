#pragma once

#include "sim/line.h"

#include <QHostAddress>
#include <memory>
#include <optional>
#include <utility>

namespace sim {

// The line served over TCP, as a serial gateway serves a bus: the bytes as on the wire, one
// client at a time. A client that connects while another is on takes the line over (the one
// before is closed), so a client that reconnects after its connection broke gets in.
// listen is HOST:PORT with a numeric host ([::1]:PORT for IPv6); port 0 takes a free one,
// which clientPath() names. With a rate (the timed line) it takes the client's bytes no faster
// than the line carries them, a frame's worth ahead at most, as a gateway does: a client that
// sends without end is held back by TCP itself instead of piling up here.
std::unique_ptr<Line> openTcpLine(const QString &listen, QString *error,
                                  std::optional<int> rate = std::nullopt);
// The host and port of HOST:PORT as --tcp takes it; empty when it is not one.
std::optional<std::pair<QHostAddress, quint16>> listenAddress(const QString &listen);

} // namespace sim
