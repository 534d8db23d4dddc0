#pragma once

#include <QString>
#include <cstdint>

namespace window {

// What start-up and saving show of the port settings: the station field's text, the list
// entries they choose and the rate in use. Choosing an entry here raises nothing; the window
// implements it over its lists.
class PortView {
public:
    virtual ~PortView() = default;
    virtual void showStation(const QString &text) = 0;
    virtual void choosePortEntry(int position) = 0;
    virtual void chooseRateEntry(int position) = 0;
    // A rate that no entry names: the list shows its text, with no entry chosen.
    virtual void showRateText(const QString &text) = 0;
    // After each attempt to open the port: why it did not open, or empty when it did. Start-up
    // shows no message box for a port that will not open; this is where the operator sees why.
    virtual void showOpenFailure(const QString &failure) = 0;
    // After start-up, each port choice and each save: the port the window uses (0: none yet),
    // the device behind it and whether it is open.
    virtual void showPortInUse(std::int16_t port, const QString &device, bool open) = 0;
};

} // namespace window
