#pragma once
// How a verified release becomes the running version, one backend per system
// (the update service's seam, update_service.h):
//   update/posix/release_installer_posix.cpp: Linux unpacks it beside the
//     running version and restarts into it (archive_install.h, version_restart.h);
//   update/windows/release_installer_windows.cpp: Windows hands it to its
//     installer, which replaces the program and starts it again (installer_start.h).
#include <memory>

#include "update/download_folder.h"
#include "update/update_service.h"

namespace corvana::update {

class ReleaseInstaller {
public:
    virtual ~ReleaseInstaller() = default;
    // Fails, before anything is downloaded, when this copy cannot install (UpdateError).
    virtual void requireInstallable() const = 0;
    // Installs the release held open by `release`, whose signature and trusted
    // comment hold for `update`. Throws UpdateError, leaving the running version as it was.
    virtual InstallOutcome install(DownloadFolder& release, const AvailableUpdate& update) = 0;
    // Starts what install() left to start and returns once it runs (UpdateService::restart).
    virtual void restart() = 0;
    // Makes a restart that waits fail now, and any later one at once. Any thread.
    virtual void abandonRestart() = 0;
    // Removes what earlier updates left and nobody needs.
    virtual StaleVersions removeStale() const = 0;
};

// This system's installer for the program `settings` describe.
std::unique_ptr<ReleaseInstaller> makeReleaseInstaller(const UpdateSettings& settings);

}  // namespace corvana::update
