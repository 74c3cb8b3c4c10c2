#pragma once
// The state held by OpinionModel. Internal to the opinions folder: the
// model's actions change it (opinion_model.cpp), the snapshot is drawn from
// it (opinion_view.cpp). It holds only what actions set; the counts and the
// rows the filter shows are computed from it whenever they are read, so
// nothing can fall behind the results.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "intake/csv_table.h"
#include "opinions/opinion_model.h"
#include "opinions/rewrite_client.h"

namespace corvana {

// A run of the rewrite service under way.
struct OpinionRun {
    RewriteRun run;
    std::string accessCode;        // the code in the field when the run started
    long long awaitedRequest = 0;  // the request whose outcome the run waits for
    std::size_t taken = 0;         // the run's results already added to the shown rows
};

struct OpinionState {
    std::shared_ptr<const CsvTable> table;  // the table of the last successful import
    std::vector<OpinionRecord> records;
    std::vector<std::shared_ptr<const OpinionResult>> results;
    std::string message;
    std::string accessCode;
    OpinionFilter filter = OpinionFilter::all;
    std::optional<OpinionRun> run;
    long long lastRequestId = 0;  // counts the requests asked for; an outcome names its request
};

OpinionSnapshot buildOpinionSnapshot(const OpinionState& state);

// Whether the filter admits a row.
bool filterAdmits(OpinionFilter filter, const OpinionResult& result);

}  // namespace corvana
