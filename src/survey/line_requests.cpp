/*
 * Sorts results by their outcome alone, so that the users of the line agree on what ends a request
 * and what ends the whole run.
 */
#include "survey/line_requests.h"

namespace survey {

LineRequests::~LineRequests() = default;

bool endsNoRequest(const transactions::Result &result) {
    using transactions::Outcome;
    return result.verdict.outcome == Outcome::Late || result.verdict.outcome == Outcome::Unasked;
}

bool portFailed(const transactions::Result &result) {
    using transactions::Outcome;
    return result.verdict.outcome == Outcome::PortNotOpen ||
           result.verdict.outcome == Outcome::PortLost;
}

} // namespace survey
