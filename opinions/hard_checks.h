#pragma once
// The fixed checks that every reviewed row is held to after each change, and
// the change of a row by its card.
#include <optional>
#include <string>
#include <vector>

#include "opinions/opinion_records.h"

namespace corvana {

// The messages of every check the row breaks, in the checks' order.
std::vector<std::string> hardCheckViolations(const OpinionResult& result);

// A change made on a result card; fields left empty are not changed.
struct OpinionChange {
    std::optional<std::string> action;
    std::optional<std::string> rewrittenText;
    std::optional<bool> selected;
};

// The row with the change applied and its warnings recomputed by the checks
// (joined by "；", empty when none applies).
OpinionResult updateOpinionResult(OpinionResult result, const OpinionChange& change);

}  // namespace corvana
