#pragma once
// The JSON forms of what crosses between the page and OpinionModel, derived
// from the messages' declarations (opinion_actions.h, opinion_snapshot.h,
// opinion_effects.h).
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "opinions/opinion_effects.h"
#include "opinions/opinion_model.h"
#include "opinions/opinion_snapshot.h"
#include "output/message_fields.h"

namespace corvana {

// What the page gets after each action. The cards cross only when they
// change: `cards` holds every card that is new or whose view differs from
// the one last handed out, and `shownIds` the ids of the cards the filter
// shows, in order, only when that list changed (null otherwise; the page
// keeps what it has).
struct OpinionPageUpdate {
    OpinionSnapshot snapshot;
    std::vector<OpinionEffect> effects;
    std::optional<std::vector<std::string>> shownIds;
    std::vector<OpinionCardView> cards;
};
CORVANA_MESSAGE(OpinionPageUpdate, snapshot, effects, shownIds, cards)

// {"type":"editOpinionText","id":"row-2","text":"…"}. The bytes of a
// finishOpinionImport never travel in the text. Throws BadMessageJson.
OpinionAction opinionActionFromJson(std::string_view json);

// Hands the page its updates, sending a card only when its result changed
// since the last update (results are compared by identity, so an edit costs
// one card whatever the length of the list) and the shown ids only when they
// changed.
class OpinionPageUpdates {
public:
    std::string after(const OpinionModel& model, OpinionDispatchResult&& result);
    // The whole screen, every card, no effects (the screen's start).
    std::string whole(const OpinionModel& model);

private:
    OpinionPageUpdate update(const OpinionModel& model, OpinionDispatchResult&& result);
    // The row behind each card last handed out, by id: held, so that no later
    // row can take its address.
    std::unordered_map<std::string, std::shared_ptr<const OpinionResult>> sent_;
    std::optional<std::vector<std::string>> shownIds_;
};

}  // namespace corvana
