// The update service on Windows (update_service.h): the same check, download
// and checks as on Linux; the installer then takes over (installer_start.h)
// and starts the new version itself, so there is no restart to wait for here.
#include <windows.h>

#include "update/release_comment.h"
#include "update/update_error.h"
#include "update/update_service.h"
#include "update/windows/installer_start.h"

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

UpdateService::~UpdateService() = default;

std::optional<AvailableUpdate> UpdateService::check(std::chrono::milliseconds timeout) {
    held_ = checkForUpdate(settings_.endpoint, settings_.currentVersion, timeout, settings_.platform);
    return held_;
}

InstallOutcome UpdateService::downloadAndInstall(const DownloadEvents& events) {
    if (!held_) throw UpdateError("no update to install: no check has found one");
    const AvailableUpdate update = *held_;
    DownloadFolder release = downloadRelease(update.download.url, settings_.currentVersion, events,
                                             settings_.stallLimit, settings_.largestDownload, settings_.tempParent);
    // The whole file is checked, and that it is the release announced,
    // before any of it is written out or run.
    const std::string comment =
        verifyMinisignFile(release.fd(), update.download.signature, key_, settings_.largestDownload);
    requireReleaseComment(comment, {releaseFileName(update.download.url), update.version, update.platformKey});
    if (settings_.reached) settings_.reached(InstallStep::verified);
    startInstaller(release.fd(), settings_.tempParent, settings_.arguments, settings_.largestDownload);
    return InstallOutcome::installerStarted;
}

void UpdateService::restart() {
    throw UpdateError("on Windows the installer starts the new version");
}

void UpdateService::abandonRestart() {}

StaleVersions UpdateService::removeStaleVersions() const {
    // Each version replaces the last in the installer's folder: what a killed
    // update leaves is only its download or installer folder.
    removeAbandonedDownloads(settings_.tempParent);
    return {};
}

}  // namespace corvana::update
