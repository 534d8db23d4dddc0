#pragma once

#include "transactions/request_record.h"

#include <QByteArray>
#include <QString>

// Whether a reply answers the request it is read against, and what to tell the operator.
// Pure: bytes and the request's record in, a verdict out.
namespace transactions {

enum class Outcome {
    Good,
    BadChecksum,
    OtherStation,
    OtherFunction,
    Exception, // detail: the exception code
    TooShort,
    WrongLength,
    WrongByteCount, // detail: the byte count a register read's reply named
    EchoMismatch,   // detail: the value the echo of a write carried
    OtherAddress,   // detail: the address an address change's reply named
    NoReply,        // nothing complete within the reply time
    Unanswered,     // nothing complete when the next request went out
    Unasked,        // bytes with no request sent to read them against
    PortNotOpen,    // the request found the port closed and sent nothing
    PortLost,       // the device went away: the port closed under the request
};

struct Verdict {
    Outcome outcome = Outcome::Good;
    int detail = 0; // the station, function or exception code the reply carried
};

// Checksum (CRC-16/MODBUS, low byte first), station, function, length and then what the reply
// says of the request (a read's byte count, a write's register and value, the new address),
// in that order of telling; an exception reply of the request's station and function is
// Exception.
Verdict checkReply(const QByteArray &reply, const RequestRecord &request);

// True when the bytes are exactly a whole exception reply to the request:
// [station, function | 0x80, code, CRC].
bool isExceptionReply(const QByteArray &bytes, const RequestRecord &request);

// What the exchange ended with, in the window's language, as its light's tooltip says it.
QString outcomeText(const Verdict &verdict);

} // namespace transactions
