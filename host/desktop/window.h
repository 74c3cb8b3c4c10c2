#pragma once
// The window's neutral core: what the window is to be (built by
// windowConfiguration, the same on every platform), what it does that needs
// no toolkit (WindowCore: the page's answers, navigations, the bridge, the
// saves' names, the clipboard's permission), the few things a platform does
// for it (WindowPlatform), and the tasks handed to the window's thread.
// One backend per platform implements runWindow on top of them:
//   host/desktop/gtk/window_gtk.cpp      GTK 3 and WebKitGTK 4.1 (Linux)
//   host/desktop/win32/window_win32.cpp  Win32 and WebView2 (Windows)
// No decision is taken in a backend: every rule is in the desktop_*.h files.
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/desktop/desktop_bridge.h"
#include "host/desktop/desktop_policy.h"
#include "host/desktop/desktop_settings.h"
#include "host/resources/resources.h"

namespace corvana::host {

// How a platform's webview serves the page and carries the bridge.
struct WindowBackend {
    std::string_view pageOrigin;
    BridgeTransport transport;
};
inline constexpr WindowBackend WEBKITGTK_BACKEND{SCHEME_PAGE_ORIGIN, BridgeTransport::scriptMessageReply};
inline constexpr WindowBackend WEBVIEW2_BACKEND{RESERVED_HOST_PAGE_ORIGIN, BridgeTransport::webMessage};

struct WindowConfiguration {
    std::string label = "main";
    std::string title = "岚枢";
    int width = 1440;  // inner size at start, logical pixels
    int height = 900;
    int minWidth = 1100;  // no maximum
    int minHeight = 720;
    std::string applicationId;
    std::string productName;
    std::string serverBaseUrl;
    std::string pageOrigin;             // corvana://app, https://corvana-app.invalid
    BridgeTransport transport = BridgeTransport::scriptMessageReply;
    std::string startUrl;               // the page: <origin>/index.html
    std::string contentSecurityPolicy;  // sent with every answer of the page's origin
    std::string hostMarkScript;         // run before the page's own scripts
    ResourceTable resources;
    // Started for the tests: the window accepts a WebDriver session.
    bool automation = false;
    // Started by the benchmark: the times to the window, the page and the
    // workbench go to standard output, and the program ends.
    bool measureStart = false;
    // Called once, on the window's thread, when the window is first on screen.
    std::function<void()> shown;
};

// The configuration of the window for these settings and resources, on a
// platform's backend. Throws std::runtime_error when it cannot be made (no
// page compiled in, a setting of the wrong form).
WindowConfiguration windowConfiguration(const DesktopSettings& settings, ResourceTable resources,
                                        WindowBackend backend);

// No window can be shown (no display, no webview).
struct WindowUnavailable : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Shows the window and runs its event loop on this thread until it is closed;
// the bridge's calls go to `updates`. Returns the exit status. One backend
// file per platform defines it.
int runWindow(const WindowConfiguration& configuration, UpdateFacility& updates);

// ---- what a platform does for the core ------------------------------------------

class WindowPlatform {
public:
    virtual ~WindowPlatform() = default;
    // Runs a script in the page's top-level document (the download's events).
    virtual void evaluateScript(const std::string& script) = 0;
    // Opens an address in the user's own browser.
    virtual void openOutside(const std::string& url) = 0;
    // The user's download folder, made when missing.
    virtual std::filesystem::path downloadsFolder() = 0;
};

// An answer of the page's origin, as a webview's resource hook sends it.
struct PageAnswer {
    int status = 200;
    std::string reason = "OK";
    std::string mediaType;                                     // also among the headers
    std::vector<std::pair<std::string, std::string>> headers;  // Content-Type, Content-Security-Policy, ...
    std::string body;
};

// Where a navigation of the page goes, once the core has seen it.
enum class NavigationStep { proceed, cancel };

class WindowCore {
public:
    using Log = std::function<void(const std::string& line)>;
    WindowCore(const WindowConfiguration& configuration, UpdateFacility& updates, WindowPlatform& platform, Log log);

    const WindowConfiguration& configuration() const { return configuration_; }

    // The answer to a request of the page's origin (`url` whole, or its path):
    // the resource found as `serve` finds it, with the page's policy. Throws
    // std::runtime_error when the program holds no page or a damaged one.
    PageAnswer answerPageRequest(std::string_view url) const;

    // A navigation of the top-level document to `url`: the page itself
    // proceeds, a link that leaves the program is opened in the user's
    // browser and cancelled here, anything else is cancelled.
    NavigationStep navigate(std::string_view url);
    // A request for a new window: never granted; a link that leaves the
    // program is opened in the user's browser.
    void refuseNewWindow(std::string_view url);

    // A bridge message from the document at `documentUrl` (the sender the
    // webview names, or the committed top-level document): answered through
    // `reply` for the scriptMessageReply transport, or posted back through
    // `post` as an envelope for the webMessage transport.
    void bridgeMessage(std::string_view documentUrl, std::string_view message,
                       const std::function<void(std::string)>& replyOrPost);

    // Where a save of the page named `suggestedName` is written.
    std::filesystem::path savePath(std::string_view suggestedName);

    // Whether the page may use the clipboard: its own origin only.
    bool allowsClipboard(std::string_view requestingUrl) const;

private:
    const WindowConfiguration& configuration_;
    WindowPlatform& platform_;
    DesktopBridge bridge_;
};

// ---- the window's thread ------------------------------------------------------------

// Runs `task` on the window's thread, after the tasks handed over before it;
// callable from any thread, also before the window exists (the tasks wait).
void runOnWindowThread(std::function<void()> task);

// For a backend: `wake` asks the window's thread to call runWindowTasks soon
// (called from any thread, once per batch of waiting tasks); set when the
// window's event loop can take it, cleared (nullptr) when it ends.
void setWindowThreadWake(std::function<void()> wake);
// For a backend, on the window's thread: runs every task waiting, in order.
void runWindowTasks();

}  // namespace corvana::host
