#pragma once
// OpinionModel: the open-feedback screen's state and actions. The shell sends
// each user action (and each effect's outcome) to `dispatch` and gets back
// the snapshot to show and the effects to perform (screen/dispatch_result.h).
// Everything on this screen is discarded when the user leaves it: a shell
// makes a new model each time the screen is entered.
#include <memory>
#include <string>
#include <vector>

#include "opinions/opinion_actions.h"
#include "opinions/opinion_effects.h"
#include "opinions/opinion_records.h"
#include "opinions/opinion_snapshot.h"
#include "screen/dispatch_result.h"

namespace corvana {

struct OpinionState;

class OpinionModel {
public:
    using Action = OpinionAction;
    using Result = DispatchResult<OpinionSnapshot, OpinionEffect>;

    OpinionModel();
    ~OpinionModel();
    OpinionModel(const OpinionModel&) = delete;
    OpinionModel& operator=(const OpinionModel&) = delete;

    Result dispatch(Action action);
    OpinionSnapshot snapshot() const;

    // The rows under review, in the order received. A row that changes is
    // replaced by a new value; an unchanged row keeps its pointer, so a
    // shell can tell the changed ones by identity.
    const std::vector<std::shared_ptr<const OpinionResult>>& results() const;
    // Which results the list shows.
    OpinionFilter filter() const;

private:
    template <class>
    friend struct FreshCopy;  // screen/fresh_copy.h, for the tests and the fuzzer
    std::unique_ptr<OpinionState> state_;
};

// The card of one row as the page shows it.
OpinionCardView opinionCardView(const OpinionResult& result);

}  // namespace corvana
