// The Windows installer of a verified release: its installer takes over
// (installer_start.h), waits for this program to end, replaces it and starts
// the new version itself, so there is no restart to wait for here. What a
// killed update leaves is only its download or installer folder.
#include "update/release_installer.h"
#include "update/update_error.h"
#include "update/windows/installer_start.h"

namespace corvana::update {
namespace {

class WindowsReleaseInstaller final : public ReleaseInstaller {
public:
    explicit WindowsReleaseInstaller(const UpdateSettings& settings) : settings_(settings) {}

    void requireInstallable() const override {}

    InstallOutcome install(DownloadFolder& release, const AvailableUpdate&) override {
        startInstaller(release.fd(), settings_.tempParent, settings_.arguments, settings_.largestDownload);
        return InstallOutcome::installerStarted;
    }

    void restart() override { throw UpdateError("on Windows the installer starts the new version"); }

    void abandonRestart() override {}

    StaleVersions removeStale() const override {
        removeAbandonedDownloads(settings_.tempParent);
        return {};
    }

private:
    const UpdateSettings& settings_;
};

}  // namespace

const PlatformTarget& buildPlatform() { return WINDOWS_X86_64; }

std::unique_ptr<ReleaseInstaller> makeReleaseInstaller(const UpdateSettings& settings) {
    return std::make_unique<WindowsReleaseInstaller>(settings);
}

}  // namespace corvana::update
