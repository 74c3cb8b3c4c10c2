#pragma once
// The weekly inputs of the sample files: the delivery and the after-sales
// call list (one row per T+7 follow-up, with scores, remarks, problem tags
// and tickets) and the statistics table of each (one row per day).
#include "intake/dates.h"
#include "samples/sample_support.h"

namespace corvana::sample {

struct WeeklyTables {
    Table stats;    // STATS_HEADERS and a connection rate
    Table details;  // DELIVERY_DETAIL_HEADERS or AFTER_SALES_DETAIL_HEADERS
};

WeeklyTables deliveryWeeklyTables(Date today);
WeeklyTables afterSalesWeeklyTables(Date today);

}  // namespace corvana::sample
