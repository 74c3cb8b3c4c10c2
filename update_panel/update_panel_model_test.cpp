/*
 * Drives UpdatePanelModel with tables of action sequences and checks the snapshots and effects
 * that come back. No host, clock or network takes part: every outcome is dispatched by hand as an
 * action, so the request and timer numbers written in the tables must match the ones the model
 * hands out. The sequences build on one another, from the panel shown in the host to a running
 * download, and each table row starts with a model of its own. The last test covers the JSON in
 * both directions, actions read and a page update written.
 */
#include "update_panel/update_panel_model.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "output/message_json.h"
#include "screen/fresh_copy.h"
#include "update_panel/update_panel_json.h"
#include "update_panel/update_panel_state.h"

namespace corvana {
namespace {

using Actions = std::vector<UpdatePanelAction>;
using Effects = std::vector<UpdatePanelEffect>;

// A model after `actions`; the result of the last one.
UpdatePanelModel::Result run(UpdatePanelModel& model, const Actions& actions) {
    // With no actions the loop is skipped and this value is returned: the untouched model's
    // snapshot and no effects, which the row "new" expects. Otherwise each dispatch replaces it,
    // so the effects of earlier actions are dropped.
    UpdatePanelModel::Result last{model.snapshot(), {}, {}};
    for (const auto& action : actions) last = model.dispatch(action);
    return last;
}

// The snapshot a fresh model in the model's state shows, as JSON.
std::string freshSnapshot(const UpdatePanelModel& model) {
    // Dispatch and this copy should draw the same snapshot. A difference would mean that the
    // snapshot depends on something besides the state that is copied.
    return messageToJsonText(FreshCopy<UpdatePanelModel>::of(model)->snapshot());
}

// The steps that lead to the states, inside the desktop host. The first check
// is request 1 and the first install request 2.
const Actions HOSTED = {PanelShown{true}, VersionAnswered{"1.1.0"}};
// `actions` is taken by value, so the shared sequences below are extended as copies and stay
// unchanged themselves. They are built from one another at start-up and have to be defined in this
// order.
Actions then(Actions actions, const Actions& more) {
    actions.insert(actions.end(), more.begin(), more.end());
    return actions;
}
// HOSTED leaves timer 1 pending, so this press first cancels it and then sends request 1. Timers
// and requests are counted separately.
const Actions CHECKING = then(HOSTED, {CheckPressed{}});
// The answer has to carry request 1. With another number the model would drop it and stay at
// checking, and the install below would do nothing.
const Actions AVAILABLE = then(CHECKING, {CheckAnswered{1, "1.2.0"}});
// Checks and installs draw from one counter: the check took 1, so this install waits for 2.
const Actions DOWNLOADING = then(AVAILABLE, {InstallPressed{}});

// Returns an optional so that a row can hold either a button or std::nullopt, and both compare
// directly with the snapshot's field.
std::optional<UpdatePanelButtonView> button(std::string label, UpdatePanelCommand command, bool disabled = false) {
    return UpdatePanelButtonView{std::move(label), disabled, command};
}
const auto CHECK = button("检查更新", UpdatePanelCommand::check);
// While a check runs the button stays on screen, disabled, and still names the check command.
const auto CHECKING_BUTTON = button("检查中", UpdatePanelCommand::check, true);
const auto INSTALL = button("立即更新", UpdatePanelCommand::install);

// One row: the actions sent to a new model and what must be seen after the last one. HOSTED, for
// example, expects no effects, because its last action is VersionAnswered; those of PanelShown
// belong to the row that ends there.
struct Transition {
    const char* name;
    Actions actions;
    UpdatePanelStage state;
    std::string status;
    std::string versionLine;
    std::optional<UpdatePanelButtonView> button;  // none: the progress bar
    Effects effects;                              // of the last action
};

// Walks the panel through its stages, both in the host and in a browser, including presses that
// must have no effect.
TEST(UpdatePanelModel, Transitions) {
    // The numbers in the expected effects follow from the whole sequence. In "a check after a
    // failed install" the first check takes 1, the install 2 and the new check 3. A silent check
    // and a manual one carry the same time-out and differ in the last field, which decides whether
    // a failure returns to idle or shows an error.
    const std::vector<Transition> table = {
        {"new", {}, UpdatePanelStage::idle, "云更新已启用", "当前版本 v1.0.0", CHECK, {}},
        {"shown in the host: the version asked for, the silent check's timer started",
         {PanelShown{true}}, UpdatePanelStage::idle, "云更新已启用", "当前版本 v1.0.0", CHECK,
         {AskVersion{}, StartTimer{1, 1500}}},
        {"shown in the host a second time: nothing more", {PanelShown{true}, PanelShown{true}},
         UpdatePanelStage::idle, "云更新已启用", "当前版本 v1.0.0", CHECK, {}},
        {"shown in a browser: nothing asked", {PanelShown{false}}, UpdatePanelStage::idle, "云更新已启用",
         "当前版本 v1.0.0", CHECK, {}},
        {"browser: a manual check only says so", {PanelShown{false}, CheckPressed{}}, UpdatePanelStage::current,
         "浏览器预览不执行桌面更新", "当前版本 v1.0.0", CHECK, {}},
        {"browser: no version is taken, no silent check runs",
         {PanelShown{false}, VersionAnswered{"1.1.0"}, SilentCheckDue{1}}, UpdatePanelStage::idle, "云更新已启用",
         "当前版本 v1.0.0", CHECK, {}},
        {"the host's version is shown", HOSTED, UpdatePanelStage::idle, "云更新已启用", "当前版本 v1.1.0", CHECK, {}},
        {"a failed version query leaves 1.0.0", {PanelShown{true}, VersionFailed{}}, UpdatePanelStage::idle,
         "云更新已启用", "当前版本 v1.0.0", CHECK, {}},
        {"the silent check", then(HOSTED, {SilentCheckDue{1}}), UpdatePanelStage::checking, "正在检查更新…",
         "当前版本 v1.1.0", CHECKING_BUTTON, {CheckForUpdate{1, 15000, true}}},
        {"a silent check that fails leaves no trace", then(HOSTED, {SilentCheckDue{1}, CheckFailed{1}}),
         UpdatePanelStage::idle, "云更新已启用", "当前版本 v1.1.0", CHECK, {}},
        {"a silent check without an update", then(HOSTED, {SilentCheckDue{1}, CheckAnswered{1, std::nullopt}}),
         UpdatePanelStage::current, "当前已是最新版本", "当前版本 v1.1.0", CHECK, {}},
        {"a silent check with an update", then(HOSTED, {SilentCheckDue{1}, CheckAnswered{1, "1.2.0"}}),
         UpdatePanelStage::available, "发现新版本 1.2.0", "当前版本 v1.1.0", INSTALL, {}},
        {"a manual check before the silent one is due replaces it", CHECKING, UpdatePanelStage::checking,
         "正在检查更新…", "当前版本 v1.1.0", CHECKING_BUTTON, {CancelTimer{1}, CheckForUpdate{1, 15000, false}}},
        {"a manual check that fails says so", then(CHECKING, {CheckFailed{1}}), UpdatePanelStage::error,
         "暂时无法连接更新服务器", "当前版本 v1.1.0", CHECK, {}},
        {"a failed manual check can be repeated at once", then(CHECKING, {CheckFailed{1}, CheckPressed{}}),
         UpdatePanelStage::checking, "正在检查更新…", "当前版本 v1.1.0", CHECKING_BUTTON,
         {CheckForUpdate{2, 15000, false}}},
        {"a manual check while checking does nothing", then(CHECKING, {CheckPressed{}}), UpdatePanelStage::checking,
         "正在检查更新…", "当前版本 v1.1.0", CHECKING_BUTTON, {}},
        {"an update found", AVAILABLE, UpdatePanelStage::available, "发现新版本 1.2.0", "当前版本 v1.1.0", INSTALL,
         {}},
        {"install without an update does nothing", then(HOSTED, {InstallPressed{}}), UpdatePanelStage::idle,
         "云更新已启用", "当前版本 v1.1.0", CHECK, {}},
        {"install", DOWNLOADING, UpdatePanelStage::downloading, "正在下载 1.2.0…", "当前版本 v1.1.0", std::nullopt,
         {DownloadAndInstall{2}}},
        {"a check during the download does nothing", then(DOWNLOADING, {CheckPressed{}}),
         UpdatePanelStage::downloading, "正在下载 1.2.0…", "当前版本 v1.1.0", std::nullopt, {}},
        {"the whole file is in",
         then(DOWNLOADING, {DownloadEventReceived{2, DownloadEventKind::started, std::nullopt},
                            DownloadEventReceived{2, DownloadEventKind::finished, std::nullopt}}),
         UpdatePanelStage::downloading, "更新已下载，正在重启安装…", "当前版本 v1.1.0", std::nullopt, {}},
        {"installed: the restart is asked for",
         then(DOWNLOADING, {DownloadEventReceived{2, DownloadEventKind::finished, std::nullopt}, InstallReturned{2}}),
         UpdatePanelStage::downloading, "更新已下载，正在重启安装…", "当前版本 v1.1.0", std::nullopt, {Restart{}}},
        {"a failed install offers only the check", then(DOWNLOADING, {InstallFailed{2}}), UpdatePanelStage::error,
         "更新失败，请稍后重试", "当前版本 v1.1.0", CHECK, {}},
        {"a failed restart", then(DOWNLOADING, {InstallReturned{2}, RestartFailed{}}), UpdatePanelStage::error,
         "更新失败，请稍后重试", "当前版本 v1.1.0", CHECK, {}},
        {"a check after a failed install", then(DOWNLOADING, {InstallFailed{2}, CheckPressed{}}),
         UpdatePanelStage::checking, "正在检查更新…", "当前版本 v1.1.0", CHECKING_BUTTON,
         {CheckForUpdate{3, 15000, false}}},
        {"hidden: the timer is cancelled", {PanelShown{true}, PanelHidden{}}, UpdatePanelStage::idle, "云更新已启用",
         "当前版本 v1.0.0", CHECK, {CancelTimer{1}}},
        {"a cancelled timer's report does nothing", {PanelShown{true}, PanelHidden{}, SilentCheckDue{1}},
         UpdatePanelStage::idle, "云更新已启用", "当前版本 v1.0.0", CHECK, {}},
    };
    for (const auto& t : table) {
        SCOPED_TRACE(t.name);
        // A new model for each row, since the counters run on for as long as a model lives and the
        // rows count from 1.
        UpdatePanelModel model;
        const auto result = run(model, t.actions);
        const UpdatePanelSnapshot& s = result.snapshot;
        EXPECT_EQ(messageToJsonText(s), freshSnapshot(model));
        EXPECT_EQ(s.state, t.state);
        // The class ends in the stage's enum name, as in "desktop-update desktop-update-idle", so
        // renaming a stage also changes the class.
        EXPECT_EQ(s.className, "desktop-update desktop-update-" + std::string(enumName(t.state)));
        EXPECT_EQ(s.status, t.status);
        EXPECT_EQ(s.versionLine, t.versionLine);
        EXPECT_EQ(s.button, t.button);
        // The progress bar stands in for the button while downloading, and only then.
        EXPECT_EQ(s.progressPercent.has_value(), t.state == UpdatePanelStage::downloading);
        // The stage remains downloading after the file is in and while the restart is awaited, so
        // the button does not return until something fails.
        EXPECT_EQ(s.button.has_value(), t.state != UpdatePanelStage::downloading);
        // Comparing the lists as text covers kind, fields and order: in the row where a manual
        // check replaces the silent one, CancelTimer must come before CheckForUpdate.
        EXPECT_EQ(messageToJsonText(result.effects), messageToJsonText(t.effects));
    }
}

// The events of one download, sent in order to a model that is already downloading, and the
// percentage and version line expected after the last one.
struct ProgressCase {
    const char* name;
    std::vector<std::pair<DownloadEventKind, std::optional<long long>>> events;
    int progress;
    std::string versionLine;
};

TEST(UpdatePanelModel, DownloadProgress) {
    using K = DownloadEventKind;
    // The percentage is received bytes over announced size, rounded half up and capped: 1 of 8 is
    // 12.5 and gives 13, while 400 + 700 of 1000 gives 100. A result of 0 is left out of the
    // version line. Lengths are clamped before they are used: 2^60 becomes 2^53, of which 2^52 is
    // 50%, and -50 becomes 0, so the following 20 of 100 gives 20%.
    const std::vector<ProgressCase> table = {
        {"nothing yet", {{K::started, 1000}}, 0, "当前版本 v1.1.0"},
        {"400 of 1000", {{K::started, 1000}, {K::progress, 400}}, 40, "当前版本 v1.1.0 · 40%"},
        {"more than announced stops at 100", {{K::started, 1000}, {K::progress, 400}, {K::progress, 700}}, 100,
         "当前版本 v1.1.0 · 100%"},
        {"a third, rounded down", {{K::started, 3}, {K::progress, 1}}, 33, "当前版本 v1.1.0 · 33%"},
        {"two thirds, rounded up", {{K::started, 3}, {K::progress, 2}}, 67, "当前版本 v1.1.0 · 67%"},
        {"12.5 rounded half up", {{K::started, 8}, {K::progress, 1}}, 13, "当前版本 v1.1.0 · 13%"},
        {"0.5 rounded half up", {{K::started, 200}, {K::progress, 1}}, 1, "当前版本 v1.1.0 · 1%"},
        {"0.25 shows no percentage", {{K::started, 400}, {K::progress, 1}}, 0, "当前版本 v1.1.0"},
        {"no size: no percentage, an empty bar to the end",
         {{K::started, std::nullopt}, {K::progress, 500}, {K::progress, 500}, {K::finished, std::nullopt}}, 0,
         "当前版本 v1.1.0"},
        {"a size of 0 counts as none", {{K::started, 0}, {K::progress, 10}}, 0, "当前版本 v1.1.0"},
        {"the whole file", {{K::started, 10}, {K::progress, 10}, {K::finished, std::nullopt}}, 100,
         "当前版本 v1.1.0 · 100%"},
        {"sizes beyond 2^53 are counted as 2^53", {{K::started, 1LL << 60}, {K::progress, 1LL << 52}}, 50,
         "当前版本 v1.1.0 · 50%"},
        {"a negative length counts as none", {{K::started, 100}, {K::progress, -50}, {K::progress, 20}}, 20,
         "当前版本 v1.1.0 · 20%"},
    };
    for (const auto& t : table) {
        SCOPED_TRACE(t.name);
        UpdatePanelModel model;
        run(model, DOWNLOADING);
        // The events name request 2, the install that DOWNLOADING ends with; under another number
        // they would be ignored and the percentage would stay at 0.
        for (const auto& [kind, length] : t.events) model.dispatch(DownloadEventReceived{2, kind, length});
        const auto s = model.snapshot();
        EXPECT_EQ(messageToJsonText(s), freshSnapshot(model));
        // An empty optional never equals a number, so even the rows that expect 0 require the
        // progress bar to be present.
        EXPECT_EQ(s.progressPercent, t.progress);
        EXPECT_EQ(s.versionLine, t.versionLine);
    }
}

// Answers that name a request the panel no longer waits for change nothing.
TEST(UpdatePanelModel, StaleAnswersAreIgnored) {
    // `before` brings the panel to a state, and `stale` is the single action that must leave it as
    // it is.
    struct Stale {
        const char* name;
        Actions before;
        UpdatePanelAction stale;
    };
    // The rows cover numbers that were never awaited (7), numbers already settled, since the first
    // outcome clears the awaited one, and numbers overtaken by a newer request: after a failed
    // check and a new press the model waits for 2, so an answer to 1 is dropped. A restart has no
    // number and is guarded by a flag instead.
    const std::vector<Stale> table = {
        {"another check's answer", CHECKING, CheckAnswered{7, "1.2.0"}},
        {"another check's failure", CHECKING, CheckFailed{7}},
        {"an answer after the failure", then(CHECKING, {CheckFailed{1}}), CheckAnswered{1, "1.2.0"}},
        {"the first check's answer after a second check", then(CHECKING, {CheckFailed{1}, CheckPressed{}}),
         CheckAnswered{1, "1.2.0"}},
        {"a second answer", AVAILABLE, CheckAnswered{1, std::nullopt}},
        {"another install's event", DOWNLOADING, DownloadEventReceived{1, DownloadEventKind::finished, std::nullopt}},
        {"another install's failure", DOWNLOADING, InstallFailed{1}},
        {"an event after the failure", then(DOWNLOADING, {InstallFailed{2}}),
         DownloadEventReceived{2, DownloadEventKind::finished, std::nullopt}},
        {"a second return", then(DOWNLOADING, {InstallReturned{2}}), InstallReturned{2}},
        {"a failure after the return", then(DOWNLOADING, {InstallReturned{2}}), InstallFailed{2}},
        {"a restart failure without a restart", AVAILABLE, RestartFailed{}},
        {"another timer", {PanelShown{true}}, SilentCheckDue{2}},
        {"the timer again after its check", then(HOSTED, {SilentCheckDue{1}}), SilentCheckDue{1}},
    };
    for (const auto& t : table) {
        SCOPED_TRACE(t.name);
        UpdatePanelModel model;
        const auto before = run(model, t.before).snapshot;
        const auto after = model.dispatch(t.stale);
        EXPECT_EQ(messageToJsonText(after.snapshot), messageToJsonText(before));
        // The snapshot alone would not show everything: a second InstallReturned that was let
        // through could leave the same picture and still ask for another Restart.
        EXPECT_TRUE(after.effects.empty());
    }
}

// Actions are read from the text the page sends, and one complete update is compared with the text
// the page gets.
TEST(UpdatePanelJson, ActionsAndUpdates) {
    const auto readAction = [](std::string_view text) { return messageFromJsonText<UpdatePanelAction>(text, "action"); };
    EXPECT_EQ(readAction(R"({"type":"checkAnswered","requestId":2,"version":"1.2.0"})"),
              UpdatePanelAction(CheckAnswered{2, "1.2.0"}));
    // A null version reads as no version, which is how the host's answer says that the program is
    // up to date.
    EXPECT_EQ(readAction(R"({"type":"checkAnswered","requestId":2,"version":null})"),
              UpdatePanelAction(CheckAnswered{2, std::nullopt}));
    EXPECT_EQ(readAction(R"({"type":"downloadEventReceived","requestId":3,"kind":"progress","length":5})"),
              UpdatePanelAction(DownloadEventReceived{3, DownloadEventKind::progress, 5}));
    EXPECT_THROW(readAction(R"({"type":"downloadEventReceived","requestId":3,"kind":"Paused"})"),
                 BadMessageJson);
    // A type that names no action throws, so nothing is passed to the model.
    EXPECT_THROW(readAction(R"({"type":"reboot"})"), BadMessageJson);

    UpdatePanelModel model;
    UpdatePanelPageUpdates updates;
    // The dispatch runs first and its result is what gets written. Comparing the whole text fixes
    // the names and order of the fields, the order of the two effects, and that an absent
    // percentage is written as null instead of being left out.
    EXPECT_EQ(updates.after(model, model.dispatch(PanelShown{true})),
              R"({"snapshot":{"state":"idle","className":"desktop-update desktop-update-idle","status":"云更新已启用",)"
              R"("versionLine":"当前版本 v1.0.0","button":{"label":"检查更新","disabled":false,"command":"check"},)"
              R"("progressPercent":null},"effects":[{"type":"askVersion"},{"type":"startTimer","timerId":1,)"
              R"("delayMs":1500}]})");
}

}  // namespace
}  // namespace corvana
