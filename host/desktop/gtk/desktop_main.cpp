// corvana-desktop on Linux: the window showing the compiled-in page.
//   corvana-desktop                  the window
//   corvana-desktop --automation     the window, accepting a WebDriver session (tests)
//   corvana-desktop --measure-start  the window; prints the times to the window, the
//                                    page and the workbench, and ends (benchmark)
// The configuration is built on a thread of its own with an 8 MiB stack
// before the window exists; the window runs on the main thread.
// Installed in a versions folder (update/install_layout.h), the program can
// update itself: the update facility works on a thread of its own and hands
// its answers to the window's thread. It marks the folder it runs from for
// its whole life, so that no other copy removes it. Started by an older
// version's restart, it reports through the ready descriptor once its window
// is up, which makes it current; once that older program has ended (or at
// once when it was started otherwise) the folders of versions nobody needs
// are removed.
#include <pthread.h>
#include <signal.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/desktop/desktop_updates.h"
#include "host/desktop/program_start.h"
#include "host/resources/page_resources.h"
#include "host/desktop/window.h"
#include "update/download_folder.h"
#include "update/install_layout.h"
#include "update/version_restart.h"

namespace {

using corvana::host::WindowConfiguration;

constexpr std::size_t CONFIGURATION_STACK_BYTES = 8 * 1024 * 1024;
constexpr int FAILURE_STATUS = 101;

struct ConfigurationJob {
    std::optional<WindowConfiguration> configuration;
    std::string failure;
};

void* buildConfiguration(void* argument) {
    auto* job = static_cast<ConfigurationJob*>(argument);
    try {
        job->configuration = corvana::host::windowConfiguration(
            corvana::host::desktopSettings(), corvana::host::pageResources(), corvana::host::WEBKITGTK_BACKEND);
    } catch (const std::exception& e) {
        job->failure = e.what();
    }
    return nullptr;
}

// Stops the program at once with `message`.
[[noreturn]] void stop(std::string_view message) {
    std::cerr << message << std::endl;
    std::_Exit(FAILURE_STATUS);
}

#ifdef CORVANA_DESKTOP_TEST_SETTINGS
// The test build stops itself (SIGSTOP, for the test to kill it there) at the
// install step named by CORVANA_TEST_STOP_AT: "verified" or "unpacked".
std::function<void(corvana::update::InstallStep)> stopAtTestStep() {
    using corvana::update::InstallStep;
    const char* name = std::getenv("CORVANA_TEST_STOP_AT");
    if (name == nullptr) return {};
    const std::string_view wanted(name);
    if (wanted != "verified" && wanted != "unpacked") stop("CORVANA_TEST_STOP_AT is not \"verified\" or \"unpacked\"");
    const InstallStep step = wanted == "verified" ? InstallStep::verified : InstallStep::unpacked;
    return [step](InstallStep reached) {
        if (reached == step) ::raise(SIGSTOP);
    };
}

// The test build's failing disk: once CORVANA_TEST_FAIL_WRITES_AFTER bytes of
// an unpacking are written, its later writes fail (EIO).
std::optional<std::uint64_t> failWritesAfter() {
    const char* text = std::getenv("CORVANA_TEST_FAIL_WRITES_AFTER");
    if (text == nullptr) return std::nullopt;
    const std::string_view value(text);
    std::uint64_t bytes = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), bytes);
    if (value.empty() || error != std::errc() || end != value.data() + value.size()) {
        stop("CORVANA_TEST_FAIL_WRITES_AFTER is not a number of bytes");
    }
    return bytes;
}
#endif

// Ends the program at once: after the update's restart, or when the
// installer has taken over.
void endNow(int status) {
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(status);
}

}  // namespace

int main(int argc, char** argv) {
    // First of all, so that no thread or helper process sees it.
    const std::optional<corvana::update::ReadyPipe> ready = corvana::update::takeReadyPipe();
    const std::optional<corvana::update::InstallLayout> layout = corvana::update::findInstallLayout("/proc/self/exe");
    // Held until the program ends.
    const corvana::update::HeldLock mark =
        layout ? corvana::update::markFolderInUse(layout->folder) : corvana::update::HeldLock();
    ConfigurationJob job;
    pthread_attr_t attributes;
    pthread_t thread;
    if (pthread_attr_init(&attributes) != 0 ||
        pthread_attr_setstacksize(&attributes, CONFIGURATION_STACK_BYTES) != 0 ||
        pthread_create(&thread, &attributes, buildConfiguration, &job) != 0) {
        stop("unable to create thread with 8MiB stack");
    }
    pthread_attr_destroy(&attributes);
    pthread_join(thread, nullptr);
    if (!job.configuration) {
        std::cerr << "error while creating the configuration of Corvana: " << job.failure << std::endl;
        return FAILURE_STATUS;
    }

    WindowConfiguration& configuration = *job.configuration;
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    if (const std::optional<int> status = corvana::host::readProgramArguments(arguments, configuration)) {
        return *status;
    }

    corvana::update::UpdateSettings updateSettings =
        corvana::host::updateSettingsFor(corvana::host::desktopSettings(), arguments);
    updateSettings.layout = layout;
#ifdef CORVANA_DESKTOP_TEST_SETTINGS
    updateSettings.reached = stopAtTestStep();
    updateSettings.unpack.failWritesAfter = failWritesAfter();
#endif
    // Downloads that a copy killed meanwhile left in the temporary folder.
    corvana::update::removeAbandonedDownloads();
    corvana::host::DesktopUpdates updates(std::move(updateSettings), corvana::host::runOnWindowThread, endNow);
    configuration.shown = [&updates, ready] { updates.windowShown(ready); };
    try {
        return corvana::host::runWindow(configuration, updates);
    } catch (const std::exception& e) {
        std::cerr << "failed to run Corvana: " << e.what() << std::endl;
        return FAILURE_STATUS;
    }
}
