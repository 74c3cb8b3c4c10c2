#include "opinions/opinion_json.h"

#include <unordered_set>
#include <utility>

#include "output/message_json.h"

namespace corvana {

OpinionAction opinionActionFromJson(std::string_view json) {
    return messageFromJsonText<OpinionAction>(json, "action");
}

OpinionPageUpdate OpinionPageUpdates::update(const OpinionModel& model, OpinionDispatchResult&& result) {
    OpinionPageUpdate update{std::move(result.snapshot), std::move(result.effects), std::nullopt, {}};
    // A card for every row (the first of its id) that is not the one whose
    // card was handed out last.
    const auto& rows = model.results();
    std::unordered_set<std::string_view> ids;
    ids.reserve(rows.size());
    for (const auto& row : rows) {
        if (!ids.insert(row->id).second) continue;
        auto& sent = sent_[row->id];
        if (sent == row) continue;
        update.cards.push_back(opinionCardView(*row));
        sent = row;
    }
    if (sent_.size() > ids.size()) {
        for (auto it = sent_.begin(); it != sent_.end();) it = ids.count(it->first) ? std::next(it) : sent_.erase(it);
    }
    std::vector<std::string> shown;
    for (const auto& row : model.shownResults()) shown.push_back(row->id);
    if (shownIds_ != shown) {
        shownIds_ = shown;
        update.shownIds = std::move(shown);
    }
    return update;
}

std::string OpinionPageUpdates::after(const OpinionModel& model, OpinionDispatchResult&& result) {
    return messageToJsonText(update(model, std::move(result)));
}

std::string OpinionPageUpdates::whole(const OpinionModel& model) {
    sent_.clear();
    shownIds_.reset();
    return messageToJsonText(update(model, {model.snapshot(), {}}));
}

}  // namespace corvana
