// libFuzzer target: the update panel driven by random sequences of actions:
// shown inside and outside the host, hidden, the version answered or not,
// timers reported with their own and other ids, presses of both buttons,
// checks and installs answered, failed and answered again, download events
// of any kind and length, restarts failing. Besides crashes and sanitizer
// reports it stops on broken promises, after every action:
// - the snapshot shows one control: the button, disabled exactly while
//   checking, or, while downloading, the bar with a percentage from 0 to 100
//   that the version line repeats when above 0; the class names the state;
// - outside the host nothing is ever asked of it;
// - each check and install asked for carries a new request id;
// - the snapshot is the one a fresh model shows in the same state;
// - the action and the update read back from their JSON.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <variant>

#include "fuzz/fuzz_check.h"
#include "output/message_json.h"
#include "screen/fresh_copy.h"
#include "test_support/fresh_snapshot.h"
#include "update_panel/update_panel_json.h"
#include "update_panel/update_panel_model.h"
#include "update_panel/update_panel_state.h"

namespace {

using namespace corvana;

using fuzzing::check;

void checkSnapshot(const UpdatePanelSnapshot& s) {
    check(s.className == "desktop-update desktop-update-" + std::string(enumName(s.state)), "the class names the state");
    const bool downloading = s.state == UpdatePanelStage::downloading;
    check(s.button.has_value() != downloading, "the button, or the bar while downloading");
    check(s.progressPercent.has_value() == downloading, "the bar only while downloading");
    if (s.button) check(s.button->disabled == (s.state == UpdatePanelStage::checking), "disabled exactly while checking");
    if (s.button) {
        check((s.button->command == UpdatePanelCommand::install) == (s.state == UpdatePanelStage::available),
              "the install button only when an update is found");
    }
    const std::string prefix = "当前版本 v";
    check(s.versionLine.rfind(prefix, 0) == 0, "the version line");
    const std::size_t dot = s.versionLine.find(" · ");
    if (s.progressPercent) {
        const int p = *s.progressPercent;
        check(p >= 0 && p <= 100, "a percentage from 0 to 100");
        if (p > 0) {
            check(s.versionLine.size() > 1 && s.versionLine.ends_with(" · " + std::to_string(p) + "%"),
                  "the version line repeats the percentage");
        } else {
            check(dot == std::string::npos, "no percentage at 0");
        }
    } else {
        check(dot == std::string::npos, "a percentage only while downloading");
    }
    check(!s.status.empty(), "a status");
}

// The model shows what a fresh model in the same state shows.
void checkNothingStale(const UpdatePanelModel& model, const UpdatePanelSnapshot& shown) {
    check(test_support::sameAsFresh(shown, FreshCopy<UpdatePanelModel>::of(model)->snapshot()),
          "the snapshot is the one a fresh model shows in the same state");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    UpdatePanelModel model;
    UpdatePanelPageUpdates updates;
    std::optional<bool> hosted;
    long long lastCheck = 0;
    long long lastInstall = 0;
    long long lastTimer = 0;
    long long highestRequest = 0;
    static const char* const VERSIONS[] = {"1.1.0", "1.2.0", "2.0.0-rc.1", ""};
    for (int step = 0; step < 64 && in.remaining_bytes() > 0; ++step) {
        const auto id = [&](long long last) {
            return in.ConsumeIntegralInRange(0, 3) != 0 ? last : in.ConsumeIntegralInRange<long long>(-1, 9);
        };
        const auto version = [&]() -> std::string {
            if (in.ConsumeIntegralInRange(0, 7) != 0) return VERSIONS[in.ConsumeIntegralInRange(0, 3)];
            // Text as the page sends it (valid UTF-8), of a few odd pieces.
            static const char* const PIECES[] = {"1", ".", "-", "v", "版", "\"", "\\", " ", "\n", "%"};
            std::string text;
            for (int n = in.ConsumeIntegralInRange(0, 6); n > 0; --n) text += PIECES[in.ConsumeIntegralInRange(0, 9)];
            return text;
        };
        const auto length = [&]() -> std::optional<long long> {
            switch (in.ConsumeIntegralInRange(0, 4)) {
                case 0: return std::nullopt;
                case 1: return in.ConsumeIntegral<long long>();
                default: return in.ConsumeIntegralInRange<long long>(0, 5000);
            }
        };
        UpdatePanelAction action;
        switch (in.ConsumeIntegralInRange(0, 14)) {
            case 0: action = PanelShown{in.ConsumeBool()}; break;
            case 1: action = PanelHidden{}; break;
            case 2: action = VersionAnswered{version()}; break;
            case 3: action = VersionFailed{}; break;
            case 4: action = SilentCheckDue{id(lastTimer)}; break;
            case 5: action = CheckPressed{}; break;
            case 6: {
                std::optional<std::string> found;
                if (in.ConsumeBool()) found = version();
                action = CheckAnswered{id(lastCheck), found};
                break;
            }
            case 7: action = CheckFailed{id(lastCheck)}; break;
            case 8: action = InstallPressed{}; break;
            case 9:
            case 10: {
                const auto kind = static_cast<DownloadEventKind>(in.ConsumeIntegralInRange(0, 2));
                action = DownloadEventReceived{id(lastInstall), kind, length()};
                break;
            }
            case 11: action = InstallReturned{id(lastInstall)}; break;
            case 12: action = InstallFailed{id(lastInstall)}; break;
            case 13: action = RestartFailed{}; break;
            default: action = CheckPressed{}; break;
        }
        if (const auto* shown = std::get_if<PanelShown>(&action); shown && !hosted) hosted = shown->hosted;

        check(messageFromJsonText<UpdatePanelAction>(messageToJsonText(action), "action") == action,
              "the action reads back from its JSON");
        const UpdatePanelModel::Result result = model.dispatch(action);
        const std::string text = updates.after(model, UpdatePanelModel::Result(result));
        check(messageToJsonText(messageFromJsonText<UpdatePanelPageUpdate>(text, "update")) == text,
              "the update reads back from its JSON");
        checkSnapshot(result.snapshot);
        checkNothingStale(model, result.snapshot);
        check(hosted.value_or(false) || result.effects.empty(), "nothing is asked outside the host");
        for (const auto& effect : result.effects) {
            long long requestId = 0;
            if (const auto* c = std::get_if<CheckForUpdate>(&effect)) requestId = lastCheck = c->requestId;
            if (const auto* d = std::get_if<DownloadAndInstall>(&effect)) requestId = lastInstall = d->requestId;
            if (const auto* t = std::get_if<StartTimer>(&effect)) lastTimer = t->timerId;
            if (requestId != 0) {
                check(requestId > highestRequest, "each request has a new id");
                highestRequest = requestId;
            }
        }
    }
    return 0;
}
