#pragma once

#include "cli/options.h"

#include <functional>

namespace cli {

class MqttPublisher;
class Output;
class SensorClient;
struct Reading;

// What a service adds to a watch: it sees each reading and the end of each round, the
// broker's publisher for as long as the watch has one (null at its end), and the signal that
// begins the end.
struct WatchHooks {
    std::function<void(const Reading &)> reading;
    std::function<void()> roundEnded;
    std::function<void(const MqttPublisher *)> mqtt;
    std::function<void()> ending;
};

// Cyclic polling at the window's precision (its timerfd timer): each period polls every
// station once, one after the other, one row each; a tick that finds the last round still
// going is passed over and that round's period stretched, so polls never stack. A port that
// is gone is opened again once a second, its polls meanwhile rows of "port lost", and polling
// goes on when it is back. A row that cannot be written ends it; so do --count and a signal,
// with status 3 when the port is still gone then. The summary goes to standard error. port:
// the line's name, for the influx lines.
int watchCommand(SensorClient &client, const Options &options, const QString &port, Output &out,
                 const WatchHooks &hooks = {});

} // namespace cli
