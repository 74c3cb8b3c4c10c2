// The Linux installer of a verified release: it is unpacked into a new folder
// beside the running version's (installRelease), held with the install root's
// lock until restart(), which starts it and switches `current` to it once it
// is up (restartInto); the running version stays current on any failure.
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "update/archive_install.h"
#include "update/release_installer.h"
#include "update/update_error.h"
#include "update/version_restart.h"

namespace corvana::update {
namespace {

class PosixReleaseInstaller final : public ReleaseInstaller {
public:
    explicit PosixReleaseInstaller(const UpdateSettings& settings) : settings_(settings) {
        abandoned_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (abandoned_ < 0) throw UpdateError(std::string("cannot make an event descriptor: ") + std::strerror(errno));
    }
    ~PosixReleaseInstaller() override { ::close(abandoned_); }

    void requireInstallable() const override {
        if (!settings_.layout) throw UpdateError(std::string(NOT_INSTALLED_MESSAGE));
    }

    InstallOutcome install(DownloadFolder& release, const AvailableUpdate& update) override {
        // A version unpacked before and never started goes first: it holds the install lock.
        if (installed_) removeVersionFolder(installed_->folder);
        installed_.reset();
        installed_ = installRelease(release.fd(), settings_.layout->root, update.version,
                                    settings_.layout->executableName, settings_.unpack);
        if (settings_.reached) settings_.reached(InstallStep::unpacked);
        return InstallOutcome::installed;
    }

    void restart() override {
        requireInstallable();
        if (!installed_) throw UpdateError("no new version is installed to restart into");
        // Its folder, mark and the install lock are let go once this ends: after the switch or the removal.
        const Installed installed = std::move(*installed_);
        installed_.reset();
        try {
            restartInto(*settings_.layout, installed.folder, settings_.arguments, settings_.readyWait, abandoned_);
        } catch (...) {
            removeVersionFolder(installed.folder);
            throw;
        }
    }

    void abandonRestart() override {
        const std::uint64_t one = 1;
        while (::write(abandoned_, &one, sizeof one) < 0 && errno == EINTR) {
        }
    }

    StaleVersions removeStale() const override {
        if (!settings_.layout) return {};
        return removeStaleVersions(*settings_.layout);
    }

private:
    const UpdateSettings& settings_;
    std::optional<Installed> installed_;  // unpacked, waiting for restart()
    int abandoned_ = -1;                  // an eventfd, readable once abandonRestart() was called
};

}  // namespace

const PlatformTarget& buildPlatform() { return LINUX_X86_64; }

std::unique_ptr<ReleaseInstaller> makeReleaseInstaller(const UpdateSettings& settings) {
    return std::make_unique<PosixReleaseInstaller>(settings);
}

}  // namespace corvana::update
