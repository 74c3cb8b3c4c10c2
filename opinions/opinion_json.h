#pragma once
// What the page gets from OpinionModel after each action, as JSON text derived
// from the messages' declarations (opinion_actions.h, opinion_snapshot.h,
// opinion_effects.h; output/message_json.h).
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "opinions/opinion_effects.h"
#include "opinions/opinion_model.h"
#include "opinions/opinion_snapshot.h"
#include "output/message_fields.h"

namespace corvana {

// What the page gets after each action. The cards cross only when they
// change: `cards` holds every card that is new or whose row changed since the
// last update, and `shownIds` the ids of the cards the filter shows, in
// order, only when that list changed (null otherwise; the page keeps what it
// has). The page keeps one card per id: that of the first row with the id,
// which is also the row a card's change names. With `forgetCards` the list
// started over (a new import or run, or the screen's start): the page drops
// every card it holds before it takes `cards`.
struct OpinionPageUpdate {
    OpinionSnapshot snapshot;
    std::vector<OpinionEffect> effects;
    std::optional<std::vector<std::string>> shownIds;
    bool forgetCards = false;
    std::vector<OpinionCardView> cards;
};
CORVANA_MESSAGE(OpinionPageUpdate, snapshot, effects, shownIds, forgetCards, cards)

// Hands the page its updates, sending a card only when its result changed
// since the last update (results are compared by identity, so an edit costs
// one card whatever the length of the list) and the shown ids only when they
// changed.
class OpinionPageUpdates {
public:
    std::string after(const OpinionModel& model, OpinionModel::Result&& result);
    // The whole screen, every card, no effects (the screen's start).
    std::string whole(const OpinionModel& model);

private:
    OpinionPageUpdate update(const OpinionModel& model, OpinionModel::Result&& result);
    void forget();

    // The rows as of the last update, by position (held, so that no later
    // row can take a held row's address), whether each is the first row of
    // its id (the one whose card the page shows), and the ids met so far.
    std::vector<std::shared_ptr<const OpinionResult>> rows_;
    std::vector<bool> firstOfId_;
    std::unordered_set<std::string> ids_;
    // The positions of the rows shown last, and whether the page has them.
    std::vector<std::size_t> shown_;
    OpinionFilter shownFilter_ = OpinionFilter::all;
    bool shownSent_ = false;
    // The page's copy was forgotten since the last update.
    bool forgotten_ = false;
};

}  // namespace corvana
