// UpdatePanelModel: the update panel's actions. The snapshot is drawn in
// update_panel_view.cpp.
#include "update/panel/update_panel_model.h"

#include <algorithm>
#include <type_traits>

#include "update/panel/update_panel_data.h"

namespace corvana {
namespace {

// The version shown until the host tells the program's own (never, outside it).
constexpr std::string_view UNKNOWN_VERSION = "1.0.0";

// Byte counts are kept below 2^53 (a length the page can hold exactly), so
// that a hundred times one of them cannot overflow.
constexpr long long LARGEST_COUNT = 1LL << 53;

using Data = UpdatePanelData;
using Effects = std::vector<UpdatePanelEffect>;

long long counted(std::optional<long long> length) {
    return std::clamp(length.value_or(0), 0LL, LARGEST_COUNT);
}

// downloaded × 100 / total, rounded half up, at most 100.
int percentOf(long long downloaded, long long total) {
    if (downloaded >= total) return 100;
    return static_cast<int>((downloaded * 200 + total) / (2 * total));
}

void show(Data& d, const PanelShown& shown, Effects& effects) {
    if (d.started) return;
    d.started = true;
    d.hosted = shown.hosted;
    if (!d.hosted) return;
    effects.emplace_back(AskVersion{});
    d.pendingTimer = ++d.lastTimerId;
    effects.emplace_back(StartTimer{d.pendingTimer, SILENT_CHECK_DELAY_MS});
}

// Outside the host the version stays the one shown at the start.
void versionAnswered(Data& d, const VersionAnswered& answer) {
    if (d.hosted && !answer.version.empty()) d.version = answer.version;
}

void cancelTimer(Data& d, Effects& effects) {
    if (d.pendingTimer == 0) return;
    effects.emplace_back(CancelTimer{d.pendingTimer});
    d.pendingTimer = 0;
}

void check(Data& d, bool silent, Effects& effects) {
    if (!d.hosted) {
        if (!silent) d.status = PanelStatus::browserPreview;
        return;
    }
    d.status = PanelStatus::checking;
    d.awaitedCheck = ++d.lastRequestId;
    d.silentCheck = silent;
    effects.emplace_back(CheckForUpdate{d.awaitedCheck, UPDATE_CHECK_TIMEOUT_MS, silent});
}

void silentCheckDue(Data& d, const SilentCheckDue& due, Effects& effects) {
    if (d.pendingTimer == 0 || due.timerId != d.pendingTimer) return;
    d.pendingTimer = 0;
    check(d, true, effects);
}

// The button is disabled while checking and absent while downloading. A press
// before the silent check is due replaces it: the user's check is the one
// whose outcome is shown.
void checkPressed(Data& d, Effects& effects) {
    if (d.status == PanelStatus::checking || d.status == PanelStatus::downloading ||
        d.status == PanelStatus::downloaded) {
        return;
    }
    cancelTimer(d, effects);
    check(d, false, effects);
}

bool awaitsCheck(const Data& d, long long requestId) { return d.awaitedCheck != 0 && requestId == d.awaitedCheck; }

void checkAnswered(Data& d, const CheckAnswered& answer) {
    if (!awaitsCheck(d, answer.requestId)) return;
    d.awaitedCheck = 0;
    if (answer.version && !answer.version->empty()) {
        d.update = answer.version;
        d.status = PanelStatus::found;
    } else {
        d.update.reset();
        d.status = PanelStatus::upToDate;
    }
}

// A silent check that fails leaves no trace; a manual one says so.
void checkFailed(Data& d, const CheckFailed& failure) {
    if (!awaitsCheck(d, failure.requestId)) return;
    d.awaitedCheck = 0;
    d.status = d.silentCheck ? PanelStatus::enabled : PanelStatus::unreachable;
}

void installPressed(Data& d, Effects& effects) {
    if (d.status != PanelStatus::found || !d.update) return;
    d.status = PanelStatus::downloading;
    d.progress = 0;
    d.downloaded = 0;
    d.total = 0;
    d.awaitedInstall = ++d.lastRequestId;
    effects.emplace_back(DownloadAndInstall{d.awaitedInstall});
}

bool awaitsInstall(const Data& d, long long requestId) {
    return d.awaitedInstall != 0 && requestId == d.awaitedInstall;
}

// The percentage follows the bytes counted against the announced size; with
// no size announced there is none.
void downloadEvent(Data& d, const DownloadEventReceived& event) {
    if (!awaitsInstall(d, event.requestId)) return;
    switch (event.kind) {
        case DownloadEventKind::started:
            d.total = counted(event.length);
            break;
        case DownloadEventKind::progress:
            d.downloaded = std::min(d.downloaded + counted(event.length), LARGEST_COUNT);
            break;
        case DownloadEventKind::finished:
            d.status = PanelStatus::downloaded;
            break;
    }
    if (d.total > 0) d.progress = percentOf(d.downloaded, d.total);
}

void installReturned(Data& d, const InstallReturned& outcome, Effects& effects) {
    if (!awaitsInstall(d, outcome.requestId)) return;
    d.awaitedInstall = 0;
    d.awaitingRestart = true;
    effects.emplace_back(Restart{});
}

// The update stays held, but the panel offers only the check again.
void installFailed(Data& d, const InstallFailed& outcome) {
    if (!awaitsInstall(d, outcome.requestId)) return;
    d.awaitedInstall = 0;
    d.status = PanelStatus::installFailed;
}

void restartFailed(Data& d) {
    if (!d.awaitingRestart) return;
    d.awaitingRestart = false;
    d.status = PanelStatus::installFailed;
}

}  // namespace

UpdatePanelModel::UpdatePanelModel() : data_(std::make_unique<UpdatePanelData>()) {
    data_->version = std::string(UNKNOWN_VERSION);
}

UpdatePanelModel::~UpdatePanelModel() = default;

UpdatePanelDispatchResult UpdatePanelModel::dispatch(const UpdatePanelAction& action) {
    Data& d = *data_;
    UpdatePanelDispatchResult result;
    Effects& effects = result.effects;
    std::visit(
        [&](const auto& a) {
            using A = std::decay_t<decltype(a)>;
            if constexpr (std::is_same_v<A, PanelShown>) show(d, a, effects);
            else if constexpr (std::is_same_v<A, PanelHidden>) cancelTimer(d, effects);
            else if constexpr (std::is_same_v<A, VersionAnswered>) versionAnswered(d, a);
            else if constexpr (std::is_same_v<A, VersionFailed>) {}  // the version shown stays
            else if constexpr (std::is_same_v<A, SilentCheckDue>) silentCheckDue(d, a, effects);
            else if constexpr (std::is_same_v<A, CheckPressed>) checkPressed(d, effects);
            else if constexpr (std::is_same_v<A, CheckAnswered>) checkAnswered(d, a);
            else if constexpr (std::is_same_v<A, CheckFailed>) checkFailed(d, a);
            else if constexpr (std::is_same_v<A, InstallPressed>) installPressed(d, effects);
            else if constexpr (std::is_same_v<A, DownloadEventReceived>) downloadEvent(d, a);
            else if constexpr (std::is_same_v<A, InstallReturned>) installReturned(d, a, effects);
            else if constexpr (std::is_same_v<A, InstallFailed>) installFailed(d, a);
            else if constexpr (std::is_same_v<A, RestartFailed>) restartFailed(d);
            else static_assert(!sizeof(A), "every action is handled");
        },
        action);
    result.snapshot = buildUpdatePanelSnapshot(d);
    return result;
}

UpdatePanelSnapshot UpdatePanelModel::snapshot() const { return buildUpdatePanelSnapshot(*data_); }

}  // namespace corvana
