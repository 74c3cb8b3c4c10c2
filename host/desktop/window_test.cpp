/*
 * Exercises the window's core and its task queue with no display or webview. A recording platform
 * and a stub of the update facility take the backend's place, so effects show up as lists that can
 * be compared right after a call. Configurations come from the program's own settings and page
 * resources, and the tests pick the backend whose origin or transport matters to them. The task
 * queue is shared by the whole process, so the test that uses it leaves it empty and without a
 * wake.
 */
#include "host/desktop/window.h"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "host/resources/page_resources.h"

namespace corvana::host {
namespace {

TEST(WindowConfiguration, TheWindowOfTheSettings) {
    const WindowConfiguration c = windowConfiguration(desktopSettings(), pageResources(), WEBKITGTK_BACKEND);
    EXPECT_EQ(c.label, "main");
    EXPECT_EQ(c.title, "岚枢");
    EXPECT_EQ(std::pair(c.width, c.height), std::pair(1440, 900));
    EXPECT_EQ(std::pair(c.minWidth, c.minHeight), std::pair(1100, 720));
    EXPECT_EQ(c.startUrl, "corvana://app/index.html");
    // Pins the end of the policy: the page may connect to itself, the server and its own origin,
    // which is spelled out after 'self'.
    EXPECT_TRUE(c.contentSecurityPolicy.ends_with("connect-src 'self' " + std::string(desktopSettings().serverBaseUrl) +
                                                  " corvana://app"));
    // Compares addresses, not contents: the configuration refers to the same table and does not
    // duplicate it.
    EXPECT_EQ(c.resources.data(), pageResources().data());
    EXPECT_FALSE(c.automation);
    EXPECT_NE(c.hostMarkScript.find("messageHandlers"), std::string::npos);

    // The same window on WebView2: its origin and transport, nothing else changed.
    const WindowConfiguration w = windowConfiguration(desktopSettings(), pageResources(), WEBVIEW2_BACKEND);
    EXPECT_EQ(w.title, c.title);
    EXPECT_EQ(std::pair(w.minWidth, w.minHeight), std::pair(1100, 720));
    EXPECT_EQ(w.startUrl, "https://corvana-app.invalid/index.html");
    EXPECT_TRUE(w.contentSecurityPolicy.ends_with(std::string(desktopSettings().serverBaseUrl) +
                                                  " https://corvana-app.invalid"));
    EXPECT_NE(w.hostMarkScript.find("chrome.webview"), std::string::npos);
}

TEST(WindowConfiguration, FailsWithoutAPageOrWithSettingsOfTheWrongForm) {
    DesktopSettings settings = desktopSettings();
    // The settings are still good here, so the empty table is what makes this throw.
    EXPECT_THROW(windowConfiguration(settings, ResourceTable{}, WEBKITGTK_BACKEND), std::runtime_error);
    // One slash after the host is enough to be refused.
    settings.serverBaseUrl = "https://corvana.invalid/";
    EXPECT_THROW(windowConfiguration(settings, pageResources(), WEBKITGTK_BACKEND), std::runtime_error);
    // Puts the good server URL back. It is checked before the key, so otherwise the old URL would
    // throw first and the key would go untested.
    settings = desktopSettings();
    settings.updatePublicKey = "RWTfy3UBFX+23uJXMJIUmFnfOaRMeTHtC2axJpUUUNOfgSMKeYDaE1jr";
    EXPECT_THROW(windowConfiguration(settings, pageResources(), WEBKITGTK_BACKEND), std::runtime_error);
}

// What a backend would do, written down.
struct RecordingPlatform final : WindowPlatform {
    std::vector<std::string> scripts;
    std::vector<std::string> opened;
    // Empty until a test sets it, which has to happen before savePath is called.
    std::filesystem::path folder;
    void evaluateScript(const std::string& script) override { scripts.push_back(script); }
    void openOutside(const std::string& url) override { opened.push_back(url); }
    std::filesystem::path downloadsFolder() override { return folder; }
};

// Calls its callbacks before returning, so a test can look at the outcome on the next line without
// waiting. Values are handed over as JSON text, which is why the version carries its own quotes
// and an empty result is the word null.
class OnlyAVersion final : public UpdateFacility {
public:
    void check(int, Done done) override { done(std::nullopt); }
    void downloadAndInstall(Events events, Done done) override {
        events({DownloadEvent::Kind::finished, std::nullopt});
        done("null");
    }
    void version(Done done) override { done(R"("1.1.0")"); }
    void restart(Done done) override { done(std::nullopt); }
};

TEST(WindowCore, AnswersThePagesOriginWithItsPolicyOnBothBackends) {
    for (const WindowBackend backend : {WEBKITGTK_BACKEND, WEBVIEW2_BACKEND}) {
        const WindowConfiguration c = windowConfiguration(desktopSettings(), pageResources(), backend);
        OnlyAVersion updates;
        RecordingPlatform platform;
        WindowCore core(c, updates, platform, [](const std::string&) {});
        const std::string origin(backend.pageOrigin);
        // The cases cover the page itself, a query that must not disturb the lookup, a binary
        // type, a path with no resource of its own that gets the page, and a bare path without an
        // origin.
        const struct {
            std::string url;
            std::string_view servedAs;
            std::string_view mediaType;
        } cases[] = {
            {origin + "/index.html", "/index.html", "text/html; charset=utf-8"},
            {origin + "/assets/index-T3stPage.js?v=1", "/assets/index-T3stPage.js", "text/javascript; charset=utf-8"},
            {origin + "/assets/corvana_core-T3stPage.wasm", "/assets/corvana_core-T3stPage.wasm", "application/wasm"},
            {origin + "/workbench/daily", "/index.html", "text/html; charset=utf-8"},
            {"/assets/index-T3stPage.css", "/assets/index-T3stPage.css", "text/css; charset=utf-8"},
        };
        for (const auto& k : cases) {
            const PageAnswer a = core.answerPageRequest(k.url);
            EXPECT_EQ(a.status, 200) << k.url;
            // The stored resource is decompressed for the comparison, so the body has to arrive
            // unpacked.
            EXPECT_EQ(a.body, decompress(*findResource(pageResources(), k.servedAs))) << k.url;
            const std::vector<std::pair<std::string, std::string>> headers = {
                {"Content-Type", std::string(k.mediaType)},
                {"Content-Security-Policy", c.contentSecurityPolicy},
                {"X-Content-Type-Options", "nosniff"},
            };
            // Comparing whole vectors also fixes the order of the headers and rules out extra
            // ones.
            EXPECT_EQ(a.headers, headers) << k.url;
        }
    }
}

TEST(WindowCore, NavigationsNewWindowsSavesAndTheClipboard) {
    const WindowConfiguration c = windowConfiguration(desktopSettings(), pageResources(), WEBVIEW2_BACKEND);
    OnlyAVersion updates;
    RecordingPlatform platform;
    platform.folder = std::filesystem::path(testing::TempDir()) / "window_core_saves";
    // A file left by an earlier run would turn the first expected name into "日报 (1).html".
    std::filesystem::remove_all(platform.folder);
    std::filesystem::create_directories(platform.folder);
    WindowCore core(c, updates, platform, [](const std::string&) {});

    EXPECT_EQ(core.navigate("https://corvana-app.invalid/index.html"), NavigationStep::proceed);
    EXPECT_EQ(core.navigate("https://example.com/help"), NavigationStep::cancel);
    EXPECT_EQ(core.navigate("file:///C:/Windows/win.ini"), NavigationStep::cancel);
    // The page's own origin, yet a release download: it is opened at the server's address, as the
    // list below shows.
    core.refuseNewWindow("https://corvana-app.invalid/desktop/releases/v1.1.0/corvana_1.1.0_x64-setup.exe");
    core.refuseNewWindow("javascript:alert(1)");
    const std::string server(desktopSettings().serverBaseUrl);
    // Two entries from five requests: the page itself, the file: address and the javascript:
    // address opened nothing.
    EXPECT_EQ(platform.opened, (std::vector<std::string>{
                                   "https://example.com/help",
                                   server + "/desktop/releases/v1.1.0/corvana_1.1.0_x64-setup.exe",
                               }));

    EXPECT_EQ(core.savePath("日报.html"), platform.folder / "日报.html");
    // The temporary stream closes at the end of this statement, so the name is taken when savePath
    // is asked again.
    std::ofstream(platform.folder / "日报.html") << "x";
    EXPECT_EQ(core.savePath("日报.html"), platform.folder / "日报 (1).html");

    EXPECT_TRUE(core.allowsClipboard("https://corvana-app.invalid/index.html"));
    EXPECT_FALSE(core.allowsClipboard("https://example.com/"));
    // The page's origin on the other backend counts as foreign here, since the configuration holds
    // a single origin.
    EXPECT_FALSE(core.allowsClipboard("corvana://app/index.html"));
}

TEST(WindowCore, TheBridgeGoesOverTheBackendsTransport) {
    const WindowConfiguration c = windowConfiguration(desktopSettings(), pageResources(), WEBVIEW2_BACKEND);
    OnlyAVersion updates;
    RecordingPlatform platform;
    WindowCore core(c, updates, platform, [](const std::string&) {});
    std::vector<std::string> posted;
    // The envelope's number 3 returns with the reply, while the inner channel 2 names where events
    // go. The stub reports its finished event first, which reaches the page as a script, and then
    // completes with null, which is posted. The inner message and the reply are JSON inside a JSON
    // string, hence the escaped quotes.
    core.bridgeMessage("https://corvana-app.invalid/index.html",
                       R"({"request":3,"message":"{\"operation\":\"downloadAndInstall\",\"channel\":2}"})",
                       [&](std::string m) { posted.push_back(std::move(m)); });
    EXPECT_EQ(posted, std::vector<std::string>{R"({"request":3,"reply":"{\"ok\":true,\"value\":null}"})"});
    EXPECT_EQ(platform.scripts, std::vector<std::string>{R"(window.corvanaHost.deliver(2, {"event":"Finished"});)"});
    core.bridgeMessage("https://evil.example/", R"({"request":4,"message":"{\"operation\":\"version\"}"})",
                       [&](std::string m) { posted.push_back(std::move(m)); });
    // Still the one reply from before: a document of another origin gets no answer at all.
    EXPECT_EQ(posted.size(), 1u);
}

TEST(WindowThread, TasksWaitForTheWindowAndRunInOrder) {
    std::vector<int> ran;
    runOnWindowThread([&] { ran.push_back(1); });
    // Joining before going on makes sure task 2 is queued after 1 and before 3, though it comes
    // from another thread.
    std::thread([&] { runOnWindowThread([&] { ran.push_back(2); }); }).join();
    int wakes = 0;
    setWindowThreadWake([&] { ++wakes; });
    EXPECT_EQ(wakes, 1);  // the tasks that waited for the window
    runOnWindowThread([&] { ran.push_back(3); });
    EXPECT_EQ(wakes, 1);  // one wake for a batch
    runWindowTasks();
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
    runOnWindowThread([&] { ran.push_back(4); });
    // The run above emptied the queue and ended the batch, so task 4 starts a new one with a
    // second wake.
    EXPECT_EQ(wakes, 2);
    // Removing the wake keeps task 4 in the queue, and the direct call below still runs it. It
    // also drops the lambda that refers to the local counter before that goes out of scope.
    setWindowThreadWake(nullptr);
    runWindowTasks();
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3, 4}));
}

}  // namespace
}  // namespace corvana::host
