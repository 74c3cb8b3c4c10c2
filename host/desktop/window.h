#pragma once
// The seam between the desktop host and a platform's window: what the window
// is to be (built by windowConfiguration, the same on every platform) and
// runWindow, which one file per platform implements (window_gtk.cpp: GTK 3
// and WebKitGTK 4.1). A platform's file supplies the window, the scheme that
// answers from the resources, the user script, the bridge's message handler
// and the downloads; every decision it needs is in the desktop_*.h rules.
#include <functional>
#include <stdexcept>
#include <string>

#include "host/desktop/desktop_bridge.h"
#include "host/desktop/desktop_settings.h"
#include "host/resources/resources.h"

namespace corvana::host {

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
    std::string startUrl;               // the page: corvana://app/index.html
    std::string contentSecurityPolicy;  // sent with every answer of the scheme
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

// The configuration of the window for these settings and resources. Throws
// std::runtime_error when it cannot be made (no page compiled in, a setting
// of the wrong form).
WindowConfiguration windowConfiguration(const DesktopSettings& settings, ResourceTable resources);

// No window can be shown (no display, no webview).
struct WindowUnavailable : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Shows the window and runs its event loop on this thread until it is closed;
// the bridge's calls go to `updates`. Returns the exit status.
int runWindow(const WindowConfiguration& configuration, UpdateFacility& updates);

// Runs `task` on the window's thread, after the tasks handed over before it;
// callable from any thread while the window runs.
void runOnWindowThread(std::function<void()> task);

}  // namespace corvana::host
