#pragma once
// For the tests and the fuzzer only: how often a WorkbenchModel's derived
// values have been computed, and a fresh model holding the same screen state
// with nothing computed yet, to hold the model's snapshot against.
#include <memory>

#include "workbench/workbench_model.h"
#include "workbench/workbench_state.h"

namespace corvana {

// Computations of each derived value since the model was made.
struct RecomputeCounts {
    long long people = 0;
    long long attendance = 0;
    long long lineReports = 0;  // the five business lines together
    long long dailyReport = 0;
    long long modelSuggestions = 0;
    long long dailyMarkup = 0;
    long long weeklyMarkup = 0;
    bool operator==(const RecomputeCounts&) const = default;
};

struct WorkbenchTestAccess {
    static RecomputeCounts recomputeCounts(const WorkbenchModel& model) {
        const WorkbenchState& s = *model.state_;
        RecomputeCounts counts;
        counts.people = s.people_.computations();
        counts.attendance = s.attendance_.computations();
        for (const auto& line : s.lineReports_) counts.lineReports += line.computations();
        counts.dailyReport = s.dailyReport_.computations();
        counts.modelSuggestions = s.modelSuggestions_.computations();
        counts.dailyMarkup = s.dailyMarkup_.computations();
        counts.weeklyMarkup = s.weeklyMarkup_.computations();
        return counts;
    }

    // A model with the screen state of `model` (the same tables, shared) and
    // none of its derived values computed.
    static std::unique_ptr<WorkbenchModel> freshCopy(const WorkbenchModel& model) {
        auto copy = std::make_unique<WorkbenchModel>(model.state_->collator);
        static_cast<WorkbenchScreenState&>(*copy->state_) = static_cast<const WorkbenchScreenState&>(*model.state_);
        return copy;
    }
};

}  // namespace corvana
