#pragma once
// The five daily call lists of the sample files: one row per follow-up, with
// its agent, up to four call attempts and the time of the final success.
#include <cstddef>

#include "intake/dates.h"
#include "samples/sample_support.h"

namespace corvana::sample {

// The call list of the business line at `lineIndex` in DAILY_LINES, with the
// attempt columns of that line, over the last DAYS days.
Table dailyCallList(std::size_t lineIndex, Date today);

}  // namespace corvana::sample
