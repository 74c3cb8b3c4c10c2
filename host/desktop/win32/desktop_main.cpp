// corvana-desktop on Windows: the window showing the compiled-in page.
//   corvana-desktop                  the window
//   corvana-desktop --automation     the window with the runtime's developer tools,
//                                    browser keys and context menu (tests, development)
//   corvana-desktop --measure-start  the window; prints the time from the process's
//                                    start to the runtime asked for its environment
// As on Linux, every start opens a window of its own; two copies share the
// user-data folder, which the runtime allows. When the window cannot be made
// (no WebView2 runtime above all), the program says so in a message box and
// on standard error, "failed to run Corvana: ...", and ends with the Linux
// program's failure status.
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <cstdio>
#include <exception>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/desktop/desktop_updates.h"
#include "host/desktop/program_start.h"
#include "host/desktop/win32/webview2_runtime.h"
#include "host/desktop/win32/wide_text.h"
#include "host/desktop/window.h"
#include "host/resources/page_resources.h"
#include "update/download_folder.h"
#include "update/update_service.h"

namespace {

constexpr int FAILURE_STATUS = 101;

// Ends the program at once: when the installer of an update has taken over.
void endNow(int status) {
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(status);
}

std::vector<std::string> programArguments() {
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> arguments;
    for (int i = 1; i < count; ++i) arguments.push_back(corvana::host::utf8Text(wide[i]));
    LocalFree(wide);
    return arguments;
}

int failToRun(const std::string& detail, bool runtimeMissing) {
    std::cerr << "failed to run Corvana: " << detail << std::endl;
    const std::string told = runtimeMissing
                                 ? "岚枢无法启动：这台电脑上没有 WebView2 运行时。\n请先安装 Microsoft Edge WebView2 运行时，再打开岚枢。"
                                 : "岚枢无法启动，请重新安装岚枢后再试。";
    MessageBoxW(nullptr, corvana::host::wideText(told + "\n\nfailed to run Corvana: " + detail).c_str(), L"岚枢",
                MB_OK | MB_ICONERROR);
    return FAILURE_STATUS;
}

}  // namespace

int main() {
    std::optional<corvana::host::WindowConfiguration> configuration;
    try {
        configuration = corvana::host::windowConfiguration(
            corvana::host::desktopSettings(), corvana::host::pageResources(), corvana::host::WEBVIEW2_BACKEND);
    } catch (const std::exception& e) {
        std::cerr << "error while creating the configuration of Corvana: " << e.what() << std::endl;
        return FAILURE_STATUS;
    }
    const std::vector<std::string> arguments = programArguments();
    if (const std::optional<int> status = corvana::host::readProgramArguments(arguments, *configuration)) {
        return *status;
    }
    // The update facility as on Linux; an update ends with its installer
    // started (passive, told this program's process and arguments) and this
    // program ended with status 0.
    corvana::update::UpdateSettings updateSettings =
        corvana::host::updateSettingsFor(corvana::host::desktopSettings(), arguments);
    // Downloads that a copy killed meanwhile left in the temporary folder.
    corvana::update::removeAbandonedDownloads();
    corvana::host::DesktopUpdates updates(std::move(updateSettings), corvana::host::runOnWindowThread, endNow);
    configuration->shown = [&updates] { updates.windowShownTo(std::nullopt); };
    try {
        const int status = corvana::host::runWindow(*configuration, updates);
        std::fflush(stdout);
        return status;
    } catch (const corvana::host::WebView2RuntimeMissing& e) {
        return failToRun(e.what(), true);
    } catch (const std::exception& e) {
        return failToRun(e.what(), false);
    }
}
