#pragma once
// The desktop host's update facility behind the bridge: the update service's
// work (check, download and install, restart) runs on one background thread,
// one operation after another, and every answer and download event is handed
// back to the window's thread in order. The values the page gets:
//   check              null, or {"version","currentVersion","date","body","rawJson"}
//   downloadAndInstall null once the verified release is installed
//   version            "1.1.0"
//   restart            the new version runs and this program ends (null only
//                      if it is still running)
// Any failure is reported to the page as "failed" and its message logged.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "host/desktop/desktop_bridge.h"
#include "update/update_service.h"
#include "update/version_restart.h"

namespace corvana::host {

class DesktopUpdates final : public UpdateFacility {
public:
    // Runs a task on the window's thread, in the order given (any thread may call it).
    using ToWindow = std::function<void(std::function<void()> task)>;
    // Ends the program at once with the status (called on the window's thread).
    using Exit = std::function<void(int status)>;
    using Log = std::function<void(const std::string& line)>;

    DesktopUpdates(update::UpdateSettings settings, ToWindow toWindow, Exit exit, Log log = logToStandardError);
    // Lets go of the background thread: it ends after the operation it is
    // running, which no longer answers anyone. A restart waiting for the new
    // version is abandoned, and waited for, so that the new version is
    // stopped and its folder removed before the program ends.
    ~DesktopUpdates() override;

    void check(int timeoutMs, Done done) override;
    void downloadAndInstall(Events events, Done done) override;
    void version(Done done) override;
    void restart(Done done) override;

    // How long a restarted program waits for the one that started it to end
    // before it looks for unused versions (that one's folder is kept meanwhile).
    static constexpr std::chrono::seconds STARTER_END_WAIT{10};

    // The program that started this one, as the window tells it that it is
    // up: `tell` (false when that program has already ended), then, on the
    // background thread, `waitForEnd`.
    struct Starter {
        std::function<bool()> tell;
        std::function<void()> waitForEnd;
    };
    // The window is up: tells the program that started this one, if any, then,
    // on the background thread and once that program has ended, removes the
    // version folders nobody needs. The Windows program, which its installer
    // starts, has no such program.
    void windowShownTo(std::optional<Starter> starter);
    // The same for a program that started this one through `ready`
    // (update/version_restart.h: Linux's restart into a new version).
    void windowShown(std::optional<update::ReadyPipe> ready) {
        if (!ready) return windowShownTo(std::nullopt);
        windowShownTo(Starter{[pipe = *ready] { return update::signalReady(pipe); },
                              [pipe = *ready] { update::waitForStarterToEnd(pipe, STARTER_END_WAIT); }});
    }

private:
    static void logToStandardError(const std::string& line);

    struct Worker;
    std::shared_ptr<Worker> worker_;
    std::string version_;
};

}  // namespace corvana::host
