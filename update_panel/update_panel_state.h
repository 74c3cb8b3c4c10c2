#pragma once
// What UpdatePanelModel holds. Internal to update_panel/: the actions change
// it (update_panel_model.cpp), the snapshot is drawn from it
// (update_panel_view.cpp). It holds only what actions set: the percentage of
// a download is worked out from its counts when the snapshot is drawn.
#include <optional>
#include <string>

#include "update_panel/update_panel_snapshot.h"

namespace corvana {

// Which status the panel shows. Each belongs to one stage of the panel, so
// the stage is never held apart from it; the view spells the texts.
enum class PanelStatus {
    enabled,         // idle: the start, and after a silent check that failed
    checking,        // checking
    browserPreview,  // current: a manual check outside the desktop host
    upToDate,        // current
    found,           // available: the update's version
    downloading,     // downloading: the update's version
    downloaded,      // downloading: the whole file is in
    unreachable,     // error: a manual check failed
    installFailed,   // error: the download, install or restart failed
};

struct UpdatePanelState {
    bool started = false;  // the start-up ran (once, when the panel was first shown)
    bool hosted = false;   // inside the desktop host
    PanelStatus status = PanelStatus::enabled;
    std::string version;                // the program's version as the host told it; empty until it does
    std::optional<std::string> update;  // the version the last check found
    long long downloaded = 0;           // bytes, counted from the download's events
    long long total = 0;                // the size the download announced, 0 when unknown
    long long pendingTimer = 0;         // the silent check's timer while it runs
    long long lastTimerId = 0;
    long long awaitedCheck = 0;         // the check whose answer the panel waits for
    bool silentCheck = false;           // whether that check is the silent one
    long long awaitedInstall = 0;       // the download-and-install under way
    bool awaitingRestart = false;       // a restart was asked for
    long long lastRequestId = 0;
};

UpdatePanelSnapshot buildUpdatePanelSnapshot(const UpdatePanelState& state);

}  // namespace corvana
