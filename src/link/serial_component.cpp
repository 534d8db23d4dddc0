/*
 * Defines the carrier interface's virtual destructor out of line, with default behaviour.
 */
#include "link/serial_component.h"

namespace seriallink {
SerialComponent::~SerialComponent() = default;
}
