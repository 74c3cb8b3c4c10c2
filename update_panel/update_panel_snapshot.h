#pragma once
// Everything the update panel shows, as one value: the view renders it as it
// stands and computes nothing of its own. Every text of the panel is spelled
// in the model's view (update_panel_view.cpp).
#include <optional>
#include <string>
#include <string_view>

#include "output/message_fields.h"

namespace corvana {

// The stage the panel is at, which its class names.
CORVANA_ENUM(UpdatePanelStage, idle, checking, current, available, downloading, error)

// What the panel's button asks for when pressed: CheckPressed or InstallPressed.
CORVANA_ENUM(UpdatePanelCommand, check, install)

struct UpdatePanelButtonView {
    std::string label;
    bool disabled = false;
    UpdatePanelCommand command = UpdatePanelCommand::check;
    bool operator==(const UpdatePanelButtonView&) const = default;
};
CORVANA_MESSAGE(UpdatePanelButtonView, label, disabled, command)

struct UpdatePanelSnapshot {
    UpdatePanelStage state = UpdatePanelStage::idle;
    std::string className;    // "desktop-update desktop-update-<state>"
    std::string status;       // shown in bold
    std::string versionLine;  // "当前版本 v1.1.0", and " · 40%" while downloading
    // The one control: the button, or (while downloading) the progress bar
    // whose filled part is `progressPercent` percent wide.
    std::optional<UpdatePanelButtonView> button;
    std::optional<int> progressPercent;
};
CORVANA_MESSAGE(UpdatePanelSnapshot, state, className, status, versionLine, button, progressPercent)

// The status of a failed download, install or restart, which the page also
// shows when the session could not answer an action (the page gets it from
// its generated messages).
extern const std::string_view UPDATE_PANEL_FAILURE_TEXT;

}  // namespace corvana
