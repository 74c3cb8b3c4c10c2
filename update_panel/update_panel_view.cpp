// The update panel as the page shows it, drawn from the model's state. Every
// text of the panel is spelled here and nowhere else.
#include <string>
#include <string_view>

#include "update_panel/update_panel_state.h"

namespace corvana {

// statusText falls back to this text for installFailed, the one status that leaves its switch
// without returning.
const std::string_view UPDATE_PANEL_FAILURE_TEXT = "更新失败，请稍后重试";

namespace {

constexpr std::string_view CLASS_NAME = "desktop-update";
// Ends in "v", so the version appended to it must not bring its own: "1.0.0" gives "当前版本 v1.0.0".
constexpr std::string_view VERSION_PREFIX = "当前版本 v";
// The version shown until the host tells the program's own (never, outside it).
constexpr std::string_view UNKNOWN_VERSION = "1.0.0";
constexpr std::string_view PROGRESS_SEPARATOR = " · ";
constexpr std::string_view CHECK_LABEL = "检查更新";
constexpr std::string_view CHECKING_LABEL = "检查中";
constexpr std::string_view INSTALL_LABEL = "立即更新";

// Folds the nine statuses into six stages. The switch has no default, so a compiler that warns
// about unhandled enumerators will point here when a status is added. Both failures break to the
// shared return, which keeps every path returning a value.
UpdatePanelStage stageOf(PanelStatus status) {
    switch (status) {
        case PanelStatus::enabled: return UpdatePanelStage::idle;
        case PanelStatus::checking: return UpdatePanelStage::checking;
        case PanelStatus::browserPreview:
        case PanelStatus::upToDate: return UpdatePanelStage::current;
        case PanelStatus::found: return UpdatePanelStage::available;
        case PanelStatus::downloading:
        case PanelStatus::downloaded: return UpdatePanelStage::downloading;
        case PanelStatus::unreachable:
        case PanelStatus::installFailed: break;
    }
    return UpdatePanelStage::error;
}

std::string statusText(const UpdatePanelState& s) {
    // A missing version becomes empty text, so found and downloading still give a sentence instead
    // of failing on an empty optional.
    const std::string update = s.update.value_or("");
    switch (s.status) {
        case PanelStatus::enabled: return "云更新已启用";
        case PanelStatus::checking: return "正在检查更新…";
        case PanelStatus::browserPreview: return "浏览器预览不执行桌面更新";
        case PanelStatus::upToDate: return "当前已是最新版本";
        case PanelStatus::found: return "发现新版本 " + update;
        case PanelStatus::downloading: return "正在下载 " + update + "…";
        case PanelStatus::downloaded: return "更新已下载，正在重启安装…";
        case PanelStatus::unreachable: return "暂时无法连接更新服务器";
        case PanelStatus::installFailed: break;
    }
    return std::string(UPDATE_PANEL_FAILURE_TEXT);
}

// The download's percentage: the bytes counted × 100 / the announced size,
// rounded half up, at most 100; 0 while no size is announced.
int progressOf(const UpdatePanelState& s) {
    // Must come before the next test: with nothing counted and no size announced, 0 >= 0 would
    // otherwise report 100.
    if (s.total <= 0) return 0;
    if (s.downloaded >= s.total) return 100;
    // Adding half the divisor before the integer division does the rounding: 2 of 3 bytes gives
    // (400 + 3) / 6 = 67, and 1 of 3 gives 203 / 6 = 33. Rounding can reach 100 early, as 199 of
    // 200 bytes does: 40000 / 400.
    return static_cast<int>((s.downloaded * 200 + s.total) / (2 * s.total));
}

}  // namespace

// The stage is worked out first because the class name and the switch both depend on it. While
// downloading, no button is assigned, so the snapshot keeps its initial one.
UpdatePanelSnapshot buildUpdatePanelSnapshot(const UpdatePanelState& s) {
    UpdatePanelSnapshot view;
    view.state = stageOf(s.status);
    view.className = std::string(CLASS_NAME) + " " + std::string(CLASS_NAME) + "-" + std::string(enumName(view.state));
    view.status = statusText(s);
    view.versionLine = std::string(VERSION_PREFIX) + (s.version.empty() ? std::string(UNKNOWN_VERSION) : s.version);
    switch (view.state) {
        case UpdatePanelStage::downloading: {
            const int progress = progressOf(s);
            // At 0 the version line stays bare, though progressPercent is still set; at 42 the
            // line gains " · 42%".
            if (progress > 0) view.versionLine += std::string(PROGRESS_SEPARATOR) + std::to_string(progress) + "%";
            view.progressPercent = progress;
            break;
        }
        case UpdatePanelStage::available:
            view.button = UpdatePanelButtonView{std::string(INSTALL_LABEL), false, UpdatePanelCommand::install};
            break;
        case UpdatePanelStage::checking:
            // The command is the same as in the default case; the label and the flag are what
            // differ.
            view.button = UpdatePanelButtonView{std::string(CHECKING_LABEL), true, UpdatePanelCommand::check};
            break;
        // Covers idle, current and error, so after a failed install the panel offers a new check,
        // not the install again.
        default:
            view.button = UpdatePanelButtonView{std::string(CHECK_LABEL), false, UpdatePanelCommand::check};
            break;
    }
    return view;
}

}  // namespace corvana
