#pragma once
// OpinionModel: the open-feedback screen's state and actions. The shell sends
// each user action (and each effect's outcome) to `dispatch` and gets back
// the snapshot to show and the effects to perform, as WorkbenchModel does.
// Everything on this screen is discarded when the user leaves it: a shell
// makes a new model each time the screen is entered.
#include <vector>

#include "opinions/opinion_actions.h"
#include "opinions/opinion_effects.h"
#include "opinions/opinion_snapshot.h"

namespace corvana {

struct OpinionDispatchResult {
    OpinionSnapshot snapshot;
    std::vector<OpinionEffect> effects;
};

// (The class itself is written with its implementation.)
class OpinionModel;

}  // namespace corvana
