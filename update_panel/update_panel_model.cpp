// UpdatePanelModel: the update panel's actions. The snapshot is drawn in
// update_panel_view.cpp.
#include "update_panel/update_panel_model.h"

#include <algorithm>
#include <type_traits>

#include "update_panel/update_panel_state.h"

namespace corvana {
namespace {

// Byte counts are kept below 2^53 (a length the page can hold exactly), so
// that a hundred times one of them cannot overflow.
constexpr long long LARGEST_COUNT = 1LL << 53;

using State = UpdatePanelState;
using Effects = std::vector<UpdatePanelEffect>;

long long counted(std::optional<long long> length) {
    return std::clamp(length.value_or(0), 0LL, LARGEST_COUNT);
}

void show(State& s, const PanelShown& shown, Effects& effects) {
    if (s.started) return;
    s.started = true;
    s.hosted = shown.hosted;
    if (!s.hosted) return;
    effects.emplace_back(AskVersion{});
    s.pendingTimer = ++s.lastTimerId;
    effects.emplace_back(StartTimer{s.pendingTimer, SILENT_CHECK_DELAY_MS});
}

// Outside the host the version stays the one shown at the start.
void versionAnswered(State& s, const VersionAnswered& answer) {
    if (s.hosted && !answer.version.empty()) s.version = answer.version;
}

void cancelTimer(State& s, Effects& effects) {
    if (s.pendingTimer == 0) return;
    effects.emplace_back(CancelTimer{s.pendingTimer});
    s.pendingTimer = 0;
}

void check(State& s, bool silent, Effects& effects) {
    if (!s.hosted) {
        if (!silent) s.status = PanelStatus::browserPreview;
        return;
    }
    s.status = PanelStatus::checking;
    s.awaitedCheck = ++s.lastRequestId;
    s.silentCheck = silent;
    effects.emplace_back(CheckForUpdate{s.awaitedCheck, UPDATE_CHECK_TIMEOUT_MS, silent});
}

void silentCheckDue(State& s, const SilentCheckDue& due, Effects& effects) {
    if (s.pendingTimer == 0 || due.timerId != s.pendingTimer) return;
    s.pendingTimer = 0;
    check(s, true, effects);
}

// The button is disabled while checking and absent while downloading. A press
// before the silent check is due replaces it: the user's check is the one
// whose outcome is shown.
void checkPressed(State& s, Effects& effects) {
    if (s.status == PanelStatus::checking || s.status == PanelStatus::downloading ||
        s.status == PanelStatus::downloaded) {
        return;
    }
    cancelTimer(s, effects);
    check(s, false, effects);
}

bool awaitsCheck(const State& s, long long requestId) { return s.awaitedCheck != 0 && requestId == s.awaitedCheck; }

void checkAnswered(State& s, const CheckAnswered& answer) {
    if (!awaitsCheck(s, answer.requestId)) return;
    s.awaitedCheck = 0;
    if (answer.version && !answer.version->empty()) {
        s.update = answer.version;
        s.status = PanelStatus::found;
    } else {
        s.update.reset();
        s.status = PanelStatus::upToDate;
    }
}

// A silent check that fails leaves no trace; a manual one says so.
void checkFailed(State& s, const CheckFailed& failure) {
    if (!awaitsCheck(s, failure.requestId)) return;
    s.awaitedCheck = 0;
    s.status = s.silentCheck ? PanelStatus::enabled : PanelStatus::unreachable;
}

void installPressed(State& s, Effects& effects) {
    if (s.status != PanelStatus::found || !s.update) return;
    s.status = PanelStatus::downloading;
    s.downloaded = 0;
    s.total = 0;
    s.awaitedInstall = ++s.lastRequestId;
    effects.emplace_back(DownloadAndInstall{s.awaitedInstall});
}

bool awaitsInstall(const State& s, long long requestId) {
    return s.awaitedInstall != 0 && requestId == s.awaitedInstall;
}

// The bytes counted and the announced size, of which the view makes the
// percentage.
void downloadEvent(State& s, const DownloadEventReceived& event) {
    if (!awaitsInstall(s, event.requestId)) return;
    switch (event.kind) {
        case DownloadEventKind::started:
            s.total = counted(event.length);
            break;
        case DownloadEventKind::progress:
            s.downloaded = std::min(s.downloaded + counted(event.length), LARGEST_COUNT);
            break;
        case DownloadEventKind::finished:
            s.status = PanelStatus::downloaded;
            break;
    }
}

void installReturned(State& s, const InstallReturned& outcome, Effects& effects) {
    if (!awaitsInstall(s, outcome.requestId)) return;
    s.awaitedInstall = 0;
    s.awaitingRestart = true;
    effects.emplace_back(Restart{});
}

// The update stays held, but the panel offers only the check again.
void installFailed(State& s, const InstallFailed& outcome) {
    if (!awaitsInstall(s, outcome.requestId)) return;
    s.awaitedInstall = 0;
    s.status = PanelStatus::installFailed;
}

void restartFailed(State& s) {
    if (!s.awaitingRestart) return;
    s.awaitingRestart = false;
    s.status = PanelStatus::installFailed;
}

}  // namespace

UpdatePanelModel::UpdatePanelModel() : state_(std::make_unique<UpdatePanelState>()) {}

UpdatePanelModel::~UpdatePanelModel() = default;

UpdatePanelModel::Result UpdatePanelModel::dispatch(Action action) {
    State& s = *state_;
    Result result;
    Effects& effects = result.effects;
    std::visit(
        [&](const auto& a) {
            using A = std::decay_t<decltype(a)>;
            if constexpr (std::is_same_v<A, PanelShown>) show(s, a, effects);
            else if constexpr (std::is_same_v<A, PanelHidden>) cancelTimer(s, effects);
            else if constexpr (std::is_same_v<A, VersionAnswered>) versionAnswered(s, a);
            else if constexpr (std::is_same_v<A, VersionFailed>) {}  // the version shown stays
            else if constexpr (std::is_same_v<A, SilentCheckDue>) silentCheckDue(s, a, effects);
            else if constexpr (std::is_same_v<A, CheckPressed>) checkPressed(s, effects);
            else if constexpr (std::is_same_v<A, CheckAnswered>) checkAnswered(s, a);
            else if constexpr (std::is_same_v<A, CheckFailed>) checkFailed(s, a);
            else if constexpr (std::is_same_v<A, InstallPressed>) installPressed(s, effects);
            else if constexpr (std::is_same_v<A, DownloadEventReceived>) downloadEvent(s, a);
            else if constexpr (std::is_same_v<A, InstallReturned>) installReturned(s, a, effects);
            else if constexpr (std::is_same_v<A, InstallFailed>) installFailed(s, a);
            else if constexpr (std::is_same_v<A, RestartFailed>) restartFailed(s);
            else static_assert(!sizeof(A), "every action is handled");
        },
        action);
    result.snapshot = buildUpdatePanelSnapshot(s);
    return result;
}

UpdatePanelSnapshot UpdatePanelModel::snapshot() const { return buildUpdatePanelSnapshot(*state_); }

}  // namespace corvana
