#pragma once
// The five daily call lists of the sample files: one row per follow-up, with
// its vehicle or rating, its agent, up to four call attempts, the time of the
// final success, the customer's score and the agent's note.
#include <cstddef>
#include <string>

#include "intake/dates.h"
#include "samples/sample_staff.h"

namespace corvana::sample {

// The call list of the business line at `lineIndex` in DAILY_LINES, with the
// attempt columns of that line, over the last DAYS days, as CSV text: `rows`
// rows (0: the sample's own dozen or so a day), called by `staff`.
std::string dailyCallListCsv(std::size_t lineIndex, Date today, std::size_t rows, const Staff& staff);

}  // namespace corvana::sample
