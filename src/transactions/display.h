#pragma once

#include "codec/mbap.h"
#include "transactions/exchange.h"

#include <QString>
#include <cstdint>
#include <optional>

namespace transactions {

// The status light: three lamps on one spot; the one raised last is the one seen.
enum class Lamp { Red, Yellow, Green };

// What the engine reports, by what it means: the window presents it over its controls, the
// command line prints it, tests record it. The engine knows no box and no position: a result
// is painted by whoever receives it.
class Display {
public:
    virtual ~Display();
    virtual void showReceived(const QString &text) = 0; // the bytes received, as dump text
    virtual void showCommand(const QString &text) = 0;  // the request sent, as echo text
    // Follows showReceived() on a Modbus TCP connection: the MBAP header of the reply shown
    // as its RTU frame, empty for bytes that had none.
    virtual void showReceivedHeader(const std::optional<codec::MbapHeader> &) {}
    // False where nobody reads the bytes as text (the command line): the engine then builds
    // no dump of the bytes received and no echo of the request sent.
    virtual bool showsFrameText() const { return true; }
    virtual void raiseLamp(Lamp lamp) = 0;
    virtual void showLineEventCount(std::int32_t count) = 0; // every event of the line
    virtual void showPollCount(long long count) = 0;
    // Polling puts "1" in a data-length field that is not a number.
    virtual void showDataLength(const QString &text) = 0;
    // A request went out and its reply is due; exchangeEnded() follows. A window may hold
    // back its repaint in between and show the request and its reply at once.
    virtual void exchangeStarted(const Exchange &) {}
    // An exchange ended, well or not; bytes judged after their exchange had ended come here
    // too (result.wasWaiting false).
    virtual void exchangeEnded(const Result &result) = 0;
    // While an exchange waits, a frame that is not its reply came (another station's, or bytes
    // that do not check); the exchange goes on waiting. Its bytes were shown already.
    virtual void foreignFrameHeard(const Verdict &) {}
    // A request refused (a field that is not a number, a closed port): the operator is told
    // at once and must acknowledge it; returns when that is done.
    virtual void tell(const QString &message) = 0;
    // True while a message told is still in front of the operator.
    virtual bool telling() const = 0;
};

} // namespace transactions
