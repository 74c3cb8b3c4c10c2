#include "update/update_service.h"

#include "update/archive_install.h"
#include "update/release_comment.h"
#include "update/update_error.h"
#include "update/update_http.h"
#include "update/windows_installer.h"

namespace fs = std::filesystem;

namespace corvana::update {
namespace {

MinisignPublicKey keyOf(std::string_view base64) {
    const auto key = decodeMinisignPublicKey(base64);
    if (!key) throw UpdateError("the update public key is not a minisign public key");
    return *key;
}

}  // namespace

std::string updateEndpoint(std::string_view serverBaseUrl) {
    return std::string(serverBaseUrl) + "/desktop/latest.json";
}

UpdateService::UpdateService(UpdateSettings settings)
    : settings_(std::move(settings)), key_(keyOf(settings_.publicKey)) {}

std::optional<AvailableUpdate> UpdateService::check(std::chrono::milliseconds timeout) {
    held_ = checkForUpdate(settings_.endpoint, settings_.currentVersion, timeout, settings_.platform);
    return held_;
}

InstallOutcome UpdateService::downloadAndInstall(const DownloadEvents& events) {
    if (!held_) throw UpdateError("no update to install: no check has found one");
#ifndef _WIN32
    if (!settings_.layout) throw UpdateError(std::string(NOT_INSTALLED_MESSAGE));
#endif
    const AvailableUpdate update = *held_;
    // The folder and the file in it go when `release` does, whatever the end.
    DownloadFolder release = downloadRelease(update.download.url, settings_.currentVersion, events,
                                             settings_.stallLimit, settings_.largestDownload, settings_.tempParent);
    // The whole file is checked, and that it is the release announced,
    // before any of it is unpacked or run.
    const std::string comment =
        verifyMinisignFile(release.fd(), update.download.signature, key_, settings_.largestDownload);
    requireReleaseComment(comment, {releaseFileName(update.download.url), update.version, update.platformKey});
#ifdef _WIN32
    startWindowsInstaller(release.file(), release.folder(), settings_.arguments);
    release.keep();  // the installer runs from there
    return InstallOutcome::installerStarted;
#else
    // Unpacked from the file the check read, through the same descriptor.
    installRelease(release.fd(), settings_.layout->root, update.version);
    return InstallOutcome::installed;
#endif
}

void UpdateService::restart() {
    if (!settings_.layout) throw UpdateError(std::string(NOT_INSTALLED_MESSAGE));
    restartIntoCurrent(*settings_.layout, settings_.arguments, settings_.readyWait);
}

void UpdateService::removeStaleVersions() const {
    if (settings_.layout) update::removeStaleVersions(*settings_.layout);
}

}  // namespace corvana::update
