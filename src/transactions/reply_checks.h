#pragma once

#include "transactions/exchange.h"

#include <QByteArray>
#include <QString>

// Whether a reply answers the request it is read against, and what to tell the operator.
// Pure: bytes and the request's record in, a verdict out.
namespace transactions {

// Checksum (CRC-16/MODBUS, low byte first), station, function, length and then what the reply
// says of the request (a read's byte count, a write's register and value, the new address),
// in that order of telling; an exception reply of the request's station and function is
// Exception.
Verdict checkReply(const QByteArray &reply, const Request &request);

// True when the bytes are exactly a whole exception reply to the request:
// [station, function | 0x80, code, CRC].
bool isExceptionReply(const QByteArray &bytes, const Request &request);

// An address change is confirmed by the sensor's own reply or, as a standard slave answers a
// register write, by the echo of the whole request, from the old or the new station.
bool isAddressChangeEcho(const QByteArray &bytes, const Request &request);

// A frame on the line that is not the reply of the exchange waiting (another station's, or
// bytes that do not check): the exchange goes on waiting for its own.
bool isForeignFrame(const Verdict &verdict);

// What the exchange ended with, in the window's language, as its light's tooltip says it.
QString outcomeText(const Verdict &verdict);

} // namespace transactions
