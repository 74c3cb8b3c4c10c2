/*
 * Makes the sample files of the report day and moves their bytes into BenchInputs by position:
 * file 0 is the roster, 1 to 5 the daily lines, 6 and 7 the delivery pair, 8 and 9 the after-sales
 * pair.
 */
#include "bench/bench_inputs.h"

#include <utility>
#include <vector>

#include "intake/dates.h"
#include "samples/sample_files.h"

namespace corvana::bench {

BenchInputs makeBenchInputs(std::size_t callListRows) {
    std::vector<SampleFile> files =
        makeSampleFiles(*parseCellDate(DAILY_REPORT_DATE), SampleSize{callListRows, STAFF});
    BenchInputs inputs;
    inputs.daily.roster = std::move(files.at(0).bytes);
    for (std::size_t i = 0; i < inputs.daily.lines.size(); ++i) inputs.daily.lines[i] = std::move(files.at(1 + i).bytes);
    inputs.delivery = {std::move(files.at(6).bytes), std::move(files.at(7).bytes)};
    inputs.afterSales = {std::move(files.at(8).bytes), std::move(files.at(9).bytes)};
    return inputs;
}

}  // namespace corvana::bench
