/*
 * Sends one parameter value to a station as a register write: the row goes into both the frame and
 * the request's record, which names its requester before it is transmitted.
 */
#include "transactions/transactions.h"

#include "codec/requests.h"

namespace transactions {

void Transactions::writeParameter(const ParameterWrite &write, Requester by) {
    beginWrite(by);
    const codec::Frame frame = codec::parameterWriteFrame(write.station, write.row, write.value);
    Request request = Request::of(RequestKind::ParameterWrite, frame, write.row);
    request.requester = by;
    transmit(request);
}

} // namespace transactions
