#include "survey/line_requests.h"

namespace survey {

LineRequests::~LineRequests() = default;

} // namespace survey
