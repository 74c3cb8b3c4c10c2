#include "opinions/opinion_json.h"

#include <utility>

#include "opinions/opinion_state.h"
#include "output/message_json.h"

namespace corvana {

void OpinionPageUpdates::forget() {
    rows_.clear();
    firstOfId_.clear();
    ids_.clear();
    shown_.clear();
    shownSent_ = false;
    forgotten_ = true;
}

// Rows change in place (an edit: a new value at the same position, with the
// same id) or are added at the end (a batch); any other change (a new import
// or run empties the list) starts the page's copy over. So an update costs a
// comparison of pointers per row, and hashing only for the rows added.
OpinionPageUpdate OpinionPageUpdates::update(const OpinionModel& model, OpinionModel::Result&& result) {
    OpinionPageUpdate update{std::move(result.snapshot), std::move(result.effects), std::nullopt, false, {}};
    const auto& rows = model.results();
    bool rowsChanged = rows.size() != rows_.size();
    if (rows.size() < rows_.size()) forget();
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (rows[i] == rows_[i]) continue;
        if (rows[i]->id != rows_[i]->id) {
            forget();
            rowsChanged = true;
            break;
        }
        rowsChanged = true;
        rows_[i] = rows[i];
        if (firstOfId_[i]) update.cards.push_back(opinionCardView(*rows[i]));
    }
    for (std::size_t i = rows_.size(); i < rows.size(); ++i) {
        rows_.push_back(rows[i]);
        firstOfId_.push_back(ids_.insert(rows[i]->id).second);
        if (firstOfId_.back()) update.cards.push_back(opinionCardView(*rows[i]));
    }
    update.forgetCards = std::exchange(forgotten_, false);
    // The shown rows change only with the rows or the filter.
    const OpinionFilter filter = model.filter();
    if (!rowsChanged && shownSent_ && filter == shownFilter_) return update;
    std::vector<std::size_t> shown;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (firstOfId_[i] && filterAdmits(filter, *rows_[i])) shown.push_back(i);
    }
    shownFilter_ = filter;
    if (shownSent_ && shown == shown_) return update;
    std::vector<std::string> ids;
    ids.reserve(shown.size());
    for (const std::size_t i : shown) ids.push_back(rows_[i]->id);
    update.shownIds = std::move(ids);
    shown_ = std::move(shown);
    shownSent_ = true;
    return update;
}

std::string OpinionPageUpdates::after(const OpinionModel& model, OpinionModel::Result&& result) {
    return messageToJsonText(update(model, std::move(result)));
}

std::string OpinionPageUpdates::whole(const OpinionModel& model) {
    forget();
    return messageToJsonText(update(model, {model.snapshot(), {}, {}}));
}

}  // namespace corvana
