/*
 * Turns a dispatch result, or the model's snapshot with no effects, into the JSON text of one page
 * update.
 */
#include "update_panel/update_panel_json.h"

#include <utility>

#include "output/message_json.h"

namespace corvana {

// Snapshot and effects are moved out, so the caller's result is spent.
std::string UpdatePanelPageUpdates::after(const UpdatePanelModel&, UpdatePanelModel::Result&& result) {
    return messageToJsonText(UpdatePanelPageUpdate{std::move(result.snapshot), std::move(result.effects)});
}

std::string UpdatePanelPageUpdates::whole(const UpdatePanelModel& model) {
    return messageToJsonText(UpdatePanelPageUpdate{model.snapshot(), {}});
}

}  // namespace corvana
