#include "transactions/transactions.h"

#include "codec/requests.h"

namespace transactions {

void Transactions::readRegisters(const RegisterRead &query, Requester by) {
    if (!beginRegisterRead(by))
        return;
    sendRegisterRead(dataQueryRequest(query, by));
}

// Reads one register with the asker's function code; what it reads is the asker's to say.
void Transactions::readParameter(const ParameterRead &read, Requester by) {
    if (!beginRegisterRead(by))
        return;
    Request request =
        Request::of(RequestKind::ParameterRead,
                    codec::registerReadFrame(read.station, read.function, read.reg, 1), read.row);
    request.requester = by;
    sendRegisterRead(request);
}

// The query a poll would have sent: what its result names, when the port is lost and nothing
// goes out.
Request Transactions::dataQueryRequest(const RegisterRead &query, Requester by) {
    Request request =
        Request::of(RequestKind::DataQuery, codec::registerReadFrame(query.station, query.function,
                                                                     query.start, query.count));
    request.requester = by;
    request.startAsGiven = query.startAsGiven;
    return request;
}

} // namespace transactions
