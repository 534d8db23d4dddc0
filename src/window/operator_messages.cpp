/*
 * Gives the interface's virtual destructor its one out-of-line definition.
 */
#include "window/operator_messages.h"

namespace window {

OperatorMessages::~OperatorMessages() = default;

} // namespace window
