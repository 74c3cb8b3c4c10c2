/*
 * Drives DesktopUpdates against a scripted HTTP server and a versions folder in a temporary
 * directory. The test's own thread plays the window: the facility's background thread posts
 * closures to TestWindowThread, and runUntil runs them until the expected answer has come. Outcome
 * gathers answers and events, exits_ records calls to end the program instead of ending it, and
 * log_ keeps the logged lines. An operation's answer therefore arrives only while a test is inside
 * runUntil; version and the clean-up after windowShown do not need it.
 */
#include "host/desktop/desktop_updates.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <mutex>
#include <thread>

#include "update/archive_install.h"
#include "test_support/scripted_http_server.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace corvana::host {
namespace {

using update::ScriptedAnswer;
using update::ScriptedHttpServer;

// The window's thread in these tests: the test's own thread runs what is
// handed over, in order.
class TestWindowThread {
public:
    // Called from the facility's background thread, while the test's thread may be waiting in
    // runUntil.
    void post(std::function<void()> task) {
        {
            std::lock_guard lock(mutex_);
            tasks_.push_back(std::move(task));
        }
        changed_.notify_one();
    }

    // Runs handed-over tasks until `finished` holds (or 20 s pass).
    bool runUntil(const std::function<bool()>& finished) {
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        // Asked without the lock: the outcomes it reads are changed by the tasks run below, on
        // this same thread.
        while (!finished()) {
            std::function<void()> task;
            {
                std::unique_lock lock(mutex_);
                // The deadline is shared by all rounds, so a steady flow of tasks does not extend
                // a later wait. False means that no task was there when it passed.
                if (!changed_.wait_until(lock, deadline, [&] { return !tasks_.empty(); })) return false;
                task = std::move(tasks_.front());
                tasks_.pop_front();
            }
            // Runs with the lock released, so the background thread can post more meanwhile.
            task();
        }
        return true;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::function<void()>> tasks_;
};

// One operation's outcome as the bridge sees it.
struct Outcome {
    // Tells "not answered yet" from "answered with a failure", as value is nullopt in both cases.
    bool answered = false;
    std::optional<std::string> value;
    std::vector<DownloadEvent> events;
    std::vector<std::string> order;   // events and the answer, as they came
    // Once false it stays false, so a single call on a wrong thread is enough to fail the test.
    bool onWindowThread = true;
};

class DesktopUpdatesTest : public testing::Test {
protected:
    void SetUp() override {
        work_ = update::makePrivateTempFolder();
        fs::create_directories(work_ / "root" / "versions" / "1.1.0");
        // The link's target is relative to root, and a test later compares it as the text
        // "versions/1.1.0".
        fs::create_directory_symlink("versions/1.1.0", work_ / "root" / "current");
        fs::create_directories(work_ / "temp");
        record_ = work_ / "record.txt";
        ::setenv("CORVANA_TEST_RECORD", record_.c_str(), 1);
        program("#!/bin/sh\nexit 0\n");
    }
    void TearDown() override {
        ::unsetenv("CORVANA_TEST_RECORD");
        fs::remove_all(work_);
    }

    // The running program's stand-in, in versions/1.1.0.
    void program(const std::string& script) {
        const fs::path file = work_ / "root" / "versions" / "1.1.0" / "corvana-desktop";
        // The script is written in full and its stream closed at the end of this statement, before
        // the file is made executable.
        std::ofstream(file) << script;
        fs::permissions(file, fs::perms::owner_all);
    }

    // With `installed` false the layout stays empty, which makes installing and restarting fail
    // while checks still work. The callbacks hold `this`, so a facility must not be used after its
    // fixture.
    std::unique_ptr<DesktopUpdates> facility(bool installed) {
        update::UpdateSettings s;
        s.endpoint = update::updateEndpoint(server_.baseUrl());
        // A development key: nothing in these tests is signed by it.
        s.publicKey =
            "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgREVCNjdGMTUwMTc1Q0JERgpSV1RmeTNVQkZYKzIzdUpYTUpJVW1GbmZPYVJNZVRIdEMyYXhKcFVVVU5PZmdTTUtlWURhRTFqcgo=";
        s.currentVersion = "1.1.0";
        s.platform = update::LINUX_X86_64;
        // Goes through the current link, as an installed program is started, and not straight to
        // versions/1.1.0.
        if (installed) s.layout = update::findInstallLayout(work_ / "root" / "current" / "corvana-desktop");
        s.arguments = {"--automation"};
        s.stallLimit = 2s;
        s.readyWait = 10'000ms;  // the stand-ins answer or end at once
        s.tempParent = work_ / "temp";
        return std::make_unique<DesktopUpdates>(
            std::move(s), [this](std::function<void()> task) { window_.post(std::move(task)); },
            [this](int status) { exits_.push_back(status); },
            [this](const std::string& line) {
                // Lines come from the background thread and, in windowShown, from the test's own
                // thread.
                std::lock_guard lock(logMutex_);
                log_.push_back(line);
            });
    }

    UpdateFacility::Done recordAnswer(Outcome& o) {
        // Taken when the callback is made, on the test's thread. An answer given straight from the
        // background thread would have another id and clear onWindowThread.
        const auto thread = std::this_thread::get_id();
        // Keeps a reference to the Outcome, which has to live until the answer has come.
        return [&o, thread](std::optional<std::string> value) {
            o.onWindowThread = o.onWindowThread && std::this_thread::get_id() == thread;
            o.answered = true;
            o.value = std::move(value);
            o.order.push_back("answer");
        };
    }

    UpdateFacility::Events recordEvents(Outcome& o) {
        const auto thread = std::this_thread::get_id();
        return [&o, thread](const DownloadEvent& event) {
            o.onWindowThread = o.onWindowThread && std::this_thread::get_id() == thread;
            o.events.push_back(event);
            o.order.push_back("event");
        };
    }

    bool wait(const Outcome& o) {
        return window_.runUntil([&] { return o.answered; });
    }

    // Returns a copy, so that a test can look through the lines while the background thread adds
    // more.
    std::vector<std::string> log() {
        std::lock_guard lock(logMutex_);
        return log_;
    }

    void clearLog() {
        std::lock_guard lock(logMutex_);
        log_.clear();
    }

    fs::path work_, record_;
    ScriptedHttpServer server_;
    TestWindowThread window_;
    std::vector<int> exits_;
    std::mutex logMutex_;
    std::vector<std::string> log_;
};

// URL stands for the release's address, which holds the test server's address and is filled in by
// each test.
const std::string MANIFEST =
    R"({"version":"1.2.0","notes":"Faster reports","pub_date":"2026-12-01T08:00:00Z","platforms":{"linux-x86_64-tar":)"
    R"({"url":"URL","signature":"c2lnbmF0dXJl"}}})";

TEST_F(DesktopUpdatesTest, TheChecksValuesAreThePagesJson) {
    const std::string manifest = [&] {
        std::string m = MANIFEST;
        // The search heeds case, so it passes over the key "url" and finds the three capital
        // letters of its value.
        m.replace(m.find("URL"), 3, server_.url("/desktop/releases/r.tar.gz"));
        return m;
    }();
    const struct {
        std::string name;
        ScriptedAnswer answer;
        std::optional<std::string> value;
        std::string logged;
    } cases[] = {
        {"no update", {204, ""}, "null", ""},
        {"same version", {200, R"({"version":"1.1.0","url":"http://a.invalid/r","signature":"c2ln"})"}, "null", ""},
        {"newer version", {200, manifest},
         R"({"version":"1.2.0","currentVersion":"1.1.0","date":"2026-12-01T08:00:00Z","body":"Faster reports","rawJson":)" +
             manifest + "}",
         ""},
        {"server error", {500, ""}, std::nullopt,
         "corvana-desktop: the update check failed: update endpoint did not respond with a successful status code"},
    };
    // One facility serves all rows, which also shows that a check works after earlier ones and
    // that a failure does not end the thread.
    auto updates = facility(true);
    for (const auto& c : cases) {
        server_.answer("/desktop/latest.json", c.answer);
        log_.clear();
        Outcome o;
        updates->check(15000, recordAnswer(o));
        ASSERT_TRUE(wait(o)) << c.name;
        // For the newer version, rawJson has to hold the manifest exactly as the server sent it,
        // keys in the same order.
        EXPECT_EQ(o.value, c.value) << c.name;
        EXPECT_TRUE(o.onWindowThread) << c.name;
        EXPECT_EQ(log(), c.logged.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.logged}) << c.name;
    }
    Outcome version;
    updates->version(recordAnswer(version));
    // Compared without running the window's tasks, because version answers before it returns. The
    // quotes belong to the JSON text.
    EXPECT_EQ(version.value, R"("1.1.0")");
}

TEST_F(DesktopUpdatesTest, DownloadEventsReachTheWindowInOrderBeforeTheAnswer) {
    server_.answer("/desktop/releases/r.tar.gz", {200, std::string(100'000, 'r')});
    std::string manifest = MANIFEST;
    manifest.replace(manifest.find("URL"), 3, server_.url("/desktop/releases/r.tar.gz"));
    server_.answer("/desktop/latest.json", {200, manifest});
    auto updates = facility(true);
    Outcome check;
    // The check comes first because downloadAndInstall is given no address: the release is the one
    // named in the manifest.
    updates->check(15000, recordAnswer(check));
    ASSERT_TRUE(wait(check));

    // The file is not signed by the key: everything arrives, then the refusal.
    Outcome o;
    updates->downloadAndInstall(recordEvents(o), recordAnswer(o));
    ASSERT_TRUE(wait(o));
    EXPECT_EQ(o.value, std::nullopt);
    EXPECT_TRUE(o.onWindowThread);
    // The start, the finish and at least one event between them for the 100,000 bytes; how many
    // pieces arrive is left open.
    ASSERT_GE(o.events.size(), 3u);
    EXPECT_EQ(o.events.front().kind, DownloadEvent::Kind::started);
    EXPECT_EQ(o.events.front().length, 100000);
    EXPECT_EQ(o.events.back().kind, DownloadEvent::Kind::finished);
    // Events and the answer share one list, so this fails if an event is handed over after the
    // answer.
    EXPECT_EQ(o.order.back(), "answer");
    ASSERT_EQ(log().size(), 1u);
    EXPECT_TRUE(log()[0].starts_with("corvana-desktop: the update's download and install failed: ")) << log()[0];
    // A refused release changes nothing: the link still names the running version, and no download
    // is left behind.
    EXPECT_EQ(fs::read_symlink(work_ / "root" / "current"), "versions/1.1.0");
    EXPECT_TRUE(fs::is_empty(work_ / "temp"));
}

TEST_F(DesktopUpdatesTest, OutsideTheVersionsLayoutNothingInstallsOrRestarts) {
    server_.answer("/desktop/latest.json", {200, R"({"version":"1.2.0","url":"http://a.invalid/r","signature":"c2ln"})"});
    auto updates = facility(false);
    Outcome check, install, restart;
    // All three are asked for without waiting in between. The single background thread takes them
    // in this order, which is why the log below can be compared as a fixed list.
    updates->check(15000, recordAnswer(check));
    updates->downloadAndInstall(recordEvents(install), recordAnswer(install));
    updates->restart(recordAnswer(restart));
    ASSERT_TRUE(window_.runUntil([&] { return check.answered && install.answered && restart.answered; }));
    EXPECT_NE(check.value, std::nullopt);
    EXPECT_EQ(install.value, std::nullopt);
    // The refusal comes before any download begins, so not even a started event is seen.
    EXPECT_TRUE(install.events.empty());
    EXPECT_EQ(restart.value, std::nullopt);
    EXPECT_TRUE(exits_.empty());
    const std::string notInstalled(update::NOT_INSTALLED_MESSAGE);
    EXPECT_EQ(log(), (std::vector<std::string>{
                         "corvana-desktop: the update's download and install failed: " + notInstalled,
                         "corvana-desktop: the restart into the new version failed: " + notInstalled}));
}

TEST_F(DesktopUpdatesTest, ARestartWithoutANewVersionFailsAndTheProgramGoesOn) {
    auto updates = facility(true);
    Outcome o;
    updates->restart(recordAnswer(o));
    ASSERT_TRUE(wait(o));
    EXPECT_EQ(o.value, std::nullopt);
    // An exit status here would mean that the restart had reached endProgram in spite of its
    // failure.
    EXPECT_TRUE(exits_.empty());
    EXPECT_EQ(log(), std::vector<std::string>{
                         "corvana-desktop: the restart into the new version failed: no new version is installed to "
                         "restart into"});
}

TEST_F(DesktopUpdatesTest, OnceTheWindowIsUpTheStarterIsToldAndUnusedVersionsGoOnceItHasEnded) {
    const fs::path unused = work_ / "root" / "versions" / "1.0.0-old";
    const std::string removed = "corvana-desktop: removed the unused version " + unused.string();
    // Looks at the log every 20 ms for up to 20 s, since windowShown has no Done to wait for.
    const auto logged = [&](const std::string& line) {
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        for (;;) {
            const auto lines = log();
            if (std::find(lines.begin(), lines.end(), line) != lines.end()) return true;
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(20ms);
        }
    };

    {
        // Started by an older version's restart, which ends once it has the byte.
        fs::create_directories(unused);
        // The test plays the starter: it keeps the reading end, and the facility gets the writing
        // end.
        int ends[2];
        ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
        auto updates = facility(true);
        updates->windowShown(update::ReadyPipe{ends[1], 0});
        char byte = 0;
        // windowShown has already told the starter on this thread, so the byte is waiting in the
        // pipe.
        EXPECT_EQ(::read(ends[0], &byte, 1), 1);
        // Gives the background thread time to remove the folder too early. It has to stay well
        // below STARTER_END_WAIT, after which the folder goes even if the starter still runs.
        std::this_thread::sleep_for(300ms);
        EXPECT_TRUE(fs::exists(unused));  // the starter still runs: its folder may be this one
        ::close(ends[0]);
        // The line is logged after the removal, so the folder can be looked for straight away.
        EXPECT_TRUE(logged(removed));
        EXPECT_FALSE(fs::exists(unused));
    }
    {
        // The starter was gone before the byte: this version runs, but is not current.
        clearLog();
        // Made again, because the part above ended with its removal.
        fs::create_directories(unused);
        int ends[2];
        ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
        ::close(ends[0]);
        auto updates = facility(true);
        updates->windowShown(update::ReadyPipe{ends[1], 0});
        // Needs the log emptied first: the same line from the part above would satisfy it at once.
        EXPECT_TRUE(logged(removed));
        // The failed tell is logged inside windowShown, before the clean-up is queued, so its line
        // comes first.
        EXPECT_EQ(log().front(),
                  "corvana-desktop: the program that started this one ended before it could make this version "
                  "current; the next start runs the current one");
    }
    {
        // Started as usual while another copy installs: nothing is touched.
        clearLog();
        fs::create_directories(unused);
        // Stays held to the end of this block, past the facility, which is declared later and so
        // destroyed earlier.
        const std::optional<update::HeldLock> installing = update::tryLockInstall(work_ / "root");
        ASSERT_TRUE(installing);
        auto updates = facility(true);
        updates->windowShown(std::nullopt);
        EXPECT_TRUE(logged("corvana-desktop: another copy is installing an update; unused versions are left for a "
                           "later start"));
        // The line above is logged once the clean-up has returned, so the folder is not about to
        // be removed.
        EXPECT_TRUE(fs::exists(unused));
    }
}

}  // namespace
}  // namespace corvana::host
