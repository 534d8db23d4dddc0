#include "transactions/transactions.h"

#include "codec/requests.h"

namespace transactions {

void Transactions::readAddress(Requester by) {
    beginWrite(by);
    Request request = Request::of(RequestKind::AddressRead, codec::addressReadFrame());
    request.requester = by;
    transmit(request);
}

void Transactions::changeAddress(const AddressChange &change, Requester by) {
    beginWrite(by);
    Request request = Request::of(RequestKind::AddressChange,
                                  codec::addressChangeFrame(change.present, change.target));
    request.requester = by;
    transmit(request);
}

} // namespace transactions
