#pragma once

#include "transactions/reply_checks.h"

#include <QString>

namespace transactions {

// The status light: three lamps on one spot; the one raised last is the one seen.
enum class Lamp { Red, Yellow, Green };

// The boxes a reply writes: the value boxes 0 to 3, the parameter boxes 0 to 4, and the box of
// the present address (index 0).
enum class Box { Value, Parameter, PresentAddress };

// Everything the request and reply handlers change on screen, by what it means. The window
// implements it over its controls; tests record it.
class Display {
public:
    virtual ~Display();
    virtual void showReceived(const QString &text) = 0; // the receive box, whole
    virtual void showCommand(const QString &text) = 0;  // the sent-command box
    virtual void raiseLamp(Lamp lamp) = 0;
    virtual void showValue(int box, const QString &text) = 0; // value boxes 0 to 3
    // A stale box keeps its text in grey: the exchange that should have renewed it failed.
    // A current one is black.
    virtual void setStale(Box box, int index, bool stale) = 0;
    virtual void showParameter(int row, const QString &text) = 0;
    // An address answer goes to the box of the address to change and to the station field.
    virtual void showAddress(const QString &text) = 0;
    virtual void showReplyCount(const QString &text) = 0;
    virtual void showPollCount(const QString &text) = 0;
    virtual void showDataLength(const QString &text) = 0;
    // The last exchange ended, well or not: its verdict, whose outcomeText() the light's and
    // the receive box's tooltips show.
    virtual void showOutcome(const Verdict &verdict) = 0;
    // A request went out and its reply is due; showOutcome() ends the exchange. A window may
    // hold back its repaint in between and show the request and its reply at once.
    virtual void exchangeStarted() {}
};

} // namespace transactions
