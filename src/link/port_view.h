#pragma once

#include <QString>

namespace seriallink {

// What start-up shows of the port settings: the station field's text and the list entries it
// chooses. Choosing an entry here raises nothing; the window implements it over its lists.
class PortView {
public:
    virtual ~PortView();
    virtual void showStation(const QString &text) = 0;
    virtual void choosePortEntry(int position) = 0;
    virtual void chooseRateEntry(int position) = 0;
};

} // namespace seriallink
