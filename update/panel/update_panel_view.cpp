// The update panel as the page shows it, drawn from the model's data. Every
// text of the panel is spelled here and nowhere else.
#include <string>
#include <string_view>

#include "update/panel/update_panel_data.h"

namespace corvana {
namespace {

constexpr std::string_view CLASS_NAME = "desktop-update";
constexpr std::string_view VERSION_PREFIX = "当前版本 v";
constexpr std::string_view PROGRESS_SEPARATOR = " · ";
constexpr std::string_view CHECK_LABEL = "检查更新";
constexpr std::string_view CHECKING_LABEL = "检查中";
constexpr std::string_view INSTALL_LABEL = "立即更新";

// Folds the finer statuses into the states the page tells apart; statusText still gives each its
// own words. The failures leave the switch for the return below it. With no default, a compiler
// can warn when a new status is not handled.
UpdatePanelState stateOf(PanelStatus status) {
    switch (status) {
        case PanelStatus::enabled: return UpdatePanelState::idle;
        case PanelStatus::checking: return UpdatePanelState::checking;
        case PanelStatus::browserPreview:
        case PanelStatus::upToDate: return UpdatePanelState::current;
        case PanelStatus::found: return UpdatePanelState::available;
        case PanelStatus::downloading:
        case PanelStatus::downloaded: return UpdatePanelState::downloading;
        case PanelStatus::unreachable:
        case PanelStatus::installFailed: break;
    }
    return UpdatePanelState::error;
}

std::string statusText(const UpdatePanelData& d) {
    // Only the texts for found and downloading use the version. The model sets found together with
    // a non-empty version and starts a download only from there.
    const std::string update = d.update.value_or("");
    switch (d.status) {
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
    return "更新失败，请稍后重试";
}

}  // namespace

UpdatePanelSnapshot buildUpdatePanelSnapshot(const UpdatePanelData& d) {
    UpdatePanelSnapshot view;
    view.state = stateOf(d.status);
    // The state's name becomes part of a CSS class, so renaming a state also changes what the
    // page's styles must match.
    view.className = std::string(CLASS_NAME) + " " + std::string(CLASS_NAME) + "-" + std::string(enumName(view.state));
    view.status = statusText(d);
    view.versionLine = std::string(VERSION_PREFIX) + d.version;
    switch (view.state) {
        case UpdatePanelState::downloading:
            // Progress stays 0 while no size is announced, and the line then shows the version
            // alone. At 37 it reads "当前版本 v1.2.0 · 37%" for version 1.2.0.
            if (d.progress > 0) view.versionLine += std::string(PROGRESS_SEPARATOR) + std::to_string(d.progress) + "%";
            // No button is set in this state, so none can be pressed during a download or before
            // the restart.
            view.progressPercent = d.progress;
            break;
        case UpdatePanelState::available:
            view.button = UpdatePanelButtonView{std::string(INSTALL_LABEL), false, UpdatePanelCommand::install};
            break;
        case UpdatePanelState::checking:
            view.button = UpdatePanelButtonView{std::string(CHECKING_LABEL), true, UpdatePanelCommand::check};
            break;
        default:
            // Idle, current and error all offer the check, so after a failed install the user has
            // to check again before installing.
            view.button = UpdatePanelButtonView{std::string(CHECK_LABEL), false, UpdatePanelCommand::check};
            break;
    }
    return view;
}

}  // namespace corvana
