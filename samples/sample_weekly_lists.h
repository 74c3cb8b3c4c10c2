#pragma once
// The weekly inputs of the sample files: the delivery and the after-sales
// call list (one row per T+7 follow-up, with scores, remarks, problem tags
// and tickets) and the statistics table of each (one row per day).
#include <cstddef>
#include <string>

#include "intake/dates.h"

namespace corvana::sample {

struct WeeklyCsv {
    std::string stats;    // STATS_HEADERS and a connection rate
    std::string details;  // DELIVERY_DETAIL_HEADERS or AFTER_SALES_DETAIL_HEADERS
};

// Over the last DAYS days, as CSV text: a call list of `rows` rows (0: the
// sample's own dozen or so a day) and its statistics.
WeeklyCsv deliveryWeeklyCsv(Date today, std::size_t rows);
WeeklyCsv afterSalesWeeklyCsv(Date today, std::size_t rows);

}  // namespace corvana::sample
