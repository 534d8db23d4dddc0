/*
 * Gives OperatorMessages its defaulted destructor, defined out of line here.
 */
#include "link/operator_messages.h"

namespace seriallink {

OperatorMessages::~OperatorMessages() = default;

} // namespace seriallink
