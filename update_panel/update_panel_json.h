#pragma once
// What the page gets from UpdatePanelModel after each action, as JSON text
// derived from the messages' declarations (output/message_json.h).
#include <string>
#include <vector>

#include "output/message_fields.h"
#include "update_panel/update_panel_model.h"

namespace corvana {

// What the page gets after each action: the snapshot and the effects.
struct UpdatePanelPageUpdate {
    UpdatePanelSnapshot snapshot;
    std::vector<UpdatePanelEffect> effects;
};
CORVANA_MESSAGE(UpdatePanelPageUpdate, snapshot, effects)

// Hands the page its updates as JSON text. The panel is small: every update
// carries all of it.
class UpdatePanelPageUpdates {
public:
    std::string after(const UpdatePanelModel& model, UpdatePanelModel::Result&& result);
    // The panel as it stands, no effects (the page's start).
    std::string whole(const UpdatePanelModel& model);
};

}  // namespace corvana
