#pragma once
// The after-sales file of the open-feedback tool: one row per reached
// follow-up of the last week, with the vehicle, the order and the ticket, the
// service centre, the score, the problem tag, whether the issue concerns the
// service process, the customer's answer to Q9 as the agent noted it, and an
// empty column for its tidied wording.
#include <cstddef>
#include <string>

#include "intake/dates.h"

namespace corvana::sample {

// As CSV text: `records` rows with Q9 text (0: the sample's own 48), and
// between them about one row in five without (the customer had nothing to
// add). The answers are those a rewrite has to deal with: process phrases,
// questions, vehicle and OTA suggestions, parts waiting on the maker, praise
// of the store; one in eight is a cell that the export quotes (a comma,
// double quotes, a second line).
std::string opinionCsv(Date today, std::size_t records);

}  // namespace corvana::sample
