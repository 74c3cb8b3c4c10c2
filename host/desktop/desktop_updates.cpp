/*
 * Queues update work for one detached thread and hands the results to the window's thread. A
 * public call posts a closure to the Worker; run takes the closures in order, and each gives its
 * answer or its failure to toWindow. Only version answers directly, on the caller's thread. The
 * Worker is shared by the facility and the thread, so either may go first. On closing, queued work
 * is dropped, and the destructor waits a limited time for a restart that has been asked for.
 */
#include "host/desktop/desktop_updates.h"

#include <condition_variable>
#include <deque>
#include <iostream>
#include <mutex>
#include <thread>

#include "output/json_text.h"
#include "update/update_error.h"

namespace corvana::host {
namespace {

// How long a closing window waits for a restart under way to stop its new version.
constexpr std::chrono::seconds RESTART_STOP_WAIT{10};

}  // namespace

// The background thread and what it works with. Shared with the thread, so
// that it can finish its last operation after the facility is gone.
struct DesktopUpdates::Worker {
    update::UpdateService service;
    ToWindow toWindow;
    Exit exit;
    Log log;
    // Guards tasks, closing and restarting. It is let go before a task runs, so posting does not
    // wait for a download under way.
    std::mutex mutex;
    std::condition_variable queued;
    std::deque<std::function<void()>> tasks;
    bool closing = false;
    bool restarting = false;  // from the page's request until the restart has ended
    std::condition_variable restartEnded;

    Worker(update::UpdateSettings settings, ToWindow toWindow, Exit exit, Log log)
        : service(std::move(settings)), toWindow(std::move(toWindow)), exit(std::move(exit)), log(std::move(log)) {}

    void post(std::function<void()> task) {
        {
            std::lock_guard lock(mutex);
            tasks.push_back(std::move(task));
        }
        queued.notify_one();
    }

    static void run(const std::shared_ptr<Worker>& self) {
        for (;;) {
            std::function<void()> task;
            {
                std::unique_lock lock(self->mutex);
                self->queued.wait(lock, [&] { return self->closing || !self->tasks.empty(); });
                // Tested before the queue, so tasks still waiting when the window closes are
                // dropped, not run.
                if (self->closing) {
                    self->restarting = false;  // a restart not begun never will
                    self->restartEnded.notify_all();
                    return;
                }
                task = std::move(self->tasks.front());
                self->tasks.pop_front();
            }
            task();
        }
    }

    void restartDone() {
        {
            std::lock_guard lock(mutex);
            restarting = false;
        }
        restartEnded.notify_all();
    }

    // Answers `done` on the window's thread.
    void answer(const Done& done, std::optional<std::string> value) {
        // The value moves into the closure, which refers to nothing in the Worker and can run
        // after it is gone.
        toWindow([done, value = std::move(value)] { done(value); });
    }

    void failed(const Done& done, const std::string& what, const std::exception& e) {
        log("corvana-desktop: " + what + " failed: " + e.what());
        answer(done, std::nullopt);
    }

    // Ends the program from the window's thread; answers null if it goes on.
    void endProgram(const Done& done) {
        // A copy for the same reason: the window's thread may run this closure when the Worker no
        // longer exists.
        auto end = exit;
        toWindow([end, done] {
            end(0);
            done(std::string("null"));
        });
    }
};

namespace {

// The page's value for an update found by a check.
std::string availableUpdateJson(const update::AvailableUpdate& found) {
    // The manifest is parsed again so that rawJson holds a JSON object, not a string with escaped
    // quotes.
    return jsonText(Json{{"version", found.version},
                         {"currentVersion", found.currentVersion},
                         {"date", found.date},
                         {"body", found.notes},
                         {"rawJson", Json::parse(found.manifest)}});
}

}  // namespace

// version_ is copied in the initialiser list, before the body moves the settings into the Worker.
DesktopUpdates::DesktopUpdates(update::UpdateSettings settings, ToWindow toWindow, Exit exit, Log log)
    : version_(settings.currentVersion) {
    worker_ = std::make_shared<Worker>(std::move(settings), std::move(toWindow), std::move(exit), std::move(log));
    std::thread([worker = worker_] { Worker::run(worker); }).detach();
}

// With no restart asked for, the wait returns at once. Otherwise restarting is cleared by
// restartDone, or by run when the task had not begun. The wait releases the mutex, which both of
// them need, and gives up after 10 seconds.
DesktopUpdates::~DesktopUpdates() {
    std::unique_lock lock(worker_->mutex);
    worker_->closing = true;
    worker_->queued.notify_one();
    worker_->service.abandonRestart();
    worker_->restartEnded.wait_for(lock, RESTART_STOP_WAIT, [&] { return !worker_->restarting; });
}

void DesktopUpdates::check(int timeoutMs, Done done) {
    // Tasks hold a plain pointer: they lie in the Worker's own queue, so a shared one would keep
    // the Worker alive in a circle. The thread's shared pointer keeps it valid while they run.
    worker_->post([w = worker_.get(), timeoutMs, done = std::move(done)] {
        try {
            const auto found = w->service.check(std::chrono::milliseconds(timeoutMs));
            // The text "null" means that no update was found; a failure is answered with nullopt
            // instead.
            w->answer(done, found ? availableUpdateJson(*found) : "null");
        } catch (const std::exception& e) {
            w->failed(done, "the update check", e);
        }
    });
}

void DesktopUpdates::downloadAndInstall(Events events, Done done) {
    worker_->post([w = worker_.get(), events = std::move(events), done = std::move(done)] {
        try {
            const auto outcome = w->service.downloadAndInstall([&](const update::DownloadEvent& event) {
                // Copies both, since the window's thread runs this after the download callback has
                // returned and its event is gone.
                w->toWindow([events, event] { events(event); });
            });
            if (outcome == update::InstallOutcome::installerStarted) {
                w->endProgram(done);
                return;
            }
            w->answer(done, "null");
        } catch (const std::exception& e) {
            w->failed(done, "the update's download and install", e);
        }
    });
}

void DesktopUpdates::version(Done done) { done(jsonText(Json(version_))); }

void DesktopUpdates::restart(Done done) {
    {
        std::lock_guard lock(worker_->mutex);
        // Set before the task is posted. If the task set it, a window closing in between would see
        // false and not wait.
        worker_->restarting = true;
    }
    worker_->post([w = worker_.get(), done = std::move(done)] {
        // Done is told last: a closing window waits for it, and the program ends right after.
        try {
            w->service.restart();
            w->endProgram(done);
        } catch (const std::exception& e) {
            w->failed(done, "the restart into the new version", e);
        }
        w->restartDone();
    });
}

void DesktopUpdates::windowShownTo(std::optional<Starter> starter) {
    // Told here, on the caller's thread, so the starter does not wait behind queued work. A failed
    // tell is only logged, and the clean-up is still queued.
    if (starter && !starter->tell()) {
        worker_->log("corvana-desktop: the program that started this one ended before it could make this version "
                     "current; the next start runs the current one");
    }
    worker_->post([w = worker_.get(), starter] {
        // Holds up the queue: an update check asked for meanwhile starts after this wait and the
        // removal.
        if (starter) starter->waitForEnd();
        const update::StaleVersions stale = w->service.removeStaleVersions();
        if (stale.deferred) {
            w->log("corvana-desktop: another copy is installing an update; unused versions are left for a later start");
        }
        for (const auto& folder : stale.removed) w->log("corvana-desktop: removed the unused version " + folder.string());
        for (const auto& link : stale.strayLinks) {
            w->log("corvana-desktop: removed the link " + link.string() + " that an interrupted update left");
        }
    });
}

void DesktopUpdates::logToStandardError(const std::string& line) { std::cerr << line << std::endl; }

}  // namespace corvana::host
