/*
 * Turns settings and resources into a window's configuration, then answers what the webview asks
 * while it runs. windowConfiguration comes first, and its result has to outlive the WindowCore,
 * which keeps a reference to it and not a copy. The core takes origin, policy and transport from
 * there, gets its decisions from shared rule functions and carries out their effects through the
 * platform object. Apart from the core, one process-wide queue behind a mutex moves tasks from
 * other threads to the window's thread.
 */
#include "host/desktop/window.h"

#include <deque>
#include <mutex>

#include "host/desktop/desktop_downloads.h"
#include "update/minisign_verify.h"

namespace corvana::host {

WindowConfiguration windowConfiguration(const DesktopSettings& settings, ResourceTable resources,
                                        WindowBackend backend) {
    if (!isServerBaseUrl(settings.serverBaseUrl)) {
        throw std::runtime_error("the server base URL is not a scheme and a host: " + std::string(settings.serverBaseUrl));
    }
    if (!update::decodeMinisignPublicKey(settings.updatePublicKey)) {
        throw std::runtime_error("the update public key is not a minisign public key");
    }
    // The path is compared too, so that an entry found under another name does not count as the
    // page.
    const Resource* page = findResource(resources, "/index.html");
    if (!page || page->path != "/index.html") throw std::runtime_error("the page is not compiled into this program");
    WindowConfiguration c;
    c.applicationId = settings.applicationId;
    c.productName = settings.productName;
    c.serverBaseUrl = settings.serverBaseUrl;
    c.pageOrigin = backend.pageOrigin;
    c.transport = backend.transport;
    c.startUrl = hostPageUrl(backend.pageOrigin);
    c.contentSecurityPolicy = desktopContentSecurityPolicy(settings.serverBaseUrl, backend.pageOrigin);
    c.hostMarkScript = hostMarkScript(settings.serverBaseUrl, backend.transport);
    c.resources = resources;
    return c;
}

// ---- the core -------------------------------------------------------------------------

WindowCore::WindowCore(const WindowConfiguration& configuration, UpdateFacility& updates, WindowPlatform& platform,
                       Log log)
    : configuration_(configuration), platform_(platform), bridge_(updates, configuration.pageOrigin, std::move(log)) {}

PageAnswer WindowCore::answerPageRequest(std::string_view url) const {
    const HostPath host = hostPathOf(url, configuration_.pageOrigin);
    // A whole URL of the page's origin is cut down to its path; anything else goes in as it came,
    // which lets a bare "/assets/index-T3stPage.css" work. The view points into host, which lives
    // until the function returns.
    SchemeAnswer found = answerHostRequest(configuration_.resources, host.ok ? std::string_view(host.path) : url);
    PageAnswer answer;
    answer.mediaType = found.mediaType;
    answer.headers = {
        {"Content-Type", std::string(found.mediaType)},
        {"Content-Security-Policy", configuration_.contentSecurityPolicy},
        {"X-Content-Type-Options", "nosniff"},
    };
    answer.body = std::move(found.body);
    return answer;
}

NavigationStep WindowCore::navigate(std::string_view url) {
    const NavigationDecision where = decideNavigation(url, configuration_.pageOrigin, configuration_.serverBaseUrl);
    if (where.kind == NavigationDecision::Kind::openExternally) platform_.openOutside(where.externalUrl);
    return where.kind == NavigationDecision::Kind::stay ? NavigationStep::proceed : NavigationStep::cancel;
}

void WindowCore::refuseNewWindow(std::string_view url) {
    const NavigationDecision where = decideNavigation(url, configuration_.pageOrigin, configuration_.serverBaseUrl);
    // The address opened is externalUrl, which can differ from url: a release link on the page's
    // origin becomes one on the server. A link that would stay in the page opens nothing.
    if (where.kind == NavigationDecision::Kind::openExternally) platform_.openOutside(where.externalUrl);
}

void WindowCore::bridgeMessage(std::string_view documentUrl, std::string_view message,
                               const std::function<void(std::string)>& replyOrPost) {
    auto deliver = [this](std::string script) { platform_.evaluateScript(script); };
    if (configuration_.transport == BridgeTransport::webMessage) {
        bridge_.receiveWebMessage(documentUrl, message, replyOrPost, deliver);
    } else {
        bridge_.receive(documentUrl, message, replyOrPost, deliver);
    }
}

std::filesystem::path WindowCore::savePath(std::string_view suggestedName) {
    return freeDownloadPath(platform_.downloadsFolder(), suggestedName);
}

bool WindowCore::allowsClipboard(std::string_view requestingUrl) const {
    return hostPathOf(requestingUrl, configuration_.pageOrigin).ok;
}

// ---- the window's thread --------------------------------------------------------------

namespace {

// Handed-over tasks wait here in order; one wake runs all that are waiting,
// so their order never depends on how an event loop orders its sources.
struct WindowTasks {
    // Guards the three members below.
    std::mutex mutex;
    std::deque<std::function<void()>> waiting;
    std::function<void()> wake;
    // True from the moment wake is called until runWindowTasks finds the queue empty; meanwhile
    // new tasks join the batch without another wake.
    bool woken = false;
};

WindowTasks& windowTasks() {
    static WindowTasks tasks;
    return tasks;
}

}  // namespace

void runOnWindowThread(std::function<void()> task) {
    WindowTasks& tasks = windowTasks();
    std::lock_guard lock(tasks.mutex);
    tasks.waiting.push_back(std::move(task));
    if (!tasks.woken && tasks.wake) {
        tasks.woken = true;
        // Called with the mutex held, so wake may only signal the loop: calling back into these
        // functions from it would lock the same mutex twice.
        tasks.wake();
    }
}

void setWindowThreadWake(std::function<void()> wake) {
    WindowTasks& tasks = windowTasks();
    std::lock_guard lock(tasks.mutex);
    tasks.wake = std::move(wake);
    // A wake sent to an earlier loop may never have been served. Left true, the flag would keep
    // the new loop from being woken.
    tasks.woken = false;
    if (tasks.wake && !tasks.waiting.empty()) {
        tasks.woken = true;
        tasks.wake();
    }
}

void runWindowTasks() {
    WindowTasks& tasks = windowTasks();
    for (;;) {
        std::function<void()> task;
        {
            std::lock_guard lock(tasks.mutex);
            if (tasks.waiting.empty()) {
                // Cleared under the same lock that saw the queue empty, so a task pushed right
                // afterwards finds false and wakes the loop again.
                tasks.woken = false;
                return;
            }
            task = std::move(tasks.waiting.front());
            tasks.waiting.pop_front();
        }
        // Run without the lock, so a task can hand over another one; the loop picks that up before
        // it returns.
        task();
    }
}

}  // namespace corvana::host
