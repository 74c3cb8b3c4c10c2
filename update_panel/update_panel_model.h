#pragma once
// UpdatePanelModel: the update panel's state and actions. The shell sends
// each user action (and each effect's outcome) to `dispatch` and gets back
// the snapshot to show and the effects to perform (screen/dispatch_result.h).
// The model performs nothing: asking the host, the timer and the restart are
// effects. One model lives as long as the window.
#include <memory>

#include "screen/dispatch_result.h"
#include "update_panel/update_panel_actions.h"
#include "update_panel/update_panel_effects.h"
#include "update_panel/update_panel_snapshot.h"

namespace corvana {

// How long after the panel is first shown the silent check starts, and how
// long the host may take over a check.
inline constexpr int SILENT_CHECK_DELAY_MS = 1500;
inline constexpr int UPDATE_CHECK_TIMEOUT_MS = 15000;

struct UpdatePanelState;

class UpdatePanelModel {
public:
    using Action = UpdatePanelAction;
    using Result = DispatchResult<UpdatePanelSnapshot, UpdatePanelEffect>;

    UpdatePanelModel();
    ~UpdatePanelModel();
    UpdatePanelModel(const UpdatePanelModel&) = delete;
    UpdatePanelModel& operator=(const UpdatePanelModel&) = delete;

    Result dispatch(Action action);
    UpdatePanelSnapshot snapshot() const;

private:
    template <class>
    friend struct FreshCopy;  // screen/fresh_copy.h, for the tests and the fuzzer
    std::unique_ptr<UpdatePanelState> state_;
};

}  // namespace corvana
