#include "update/update_service.h"

#include "update/release_comment.h"
#include "update/release_installer.h"
#include "update/update_error.h"
#include "update/update_http.h"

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
    : settings_(std::move(settings)), key_(keyOf(settings_.publicKey)), installer_(makeReleaseInstaller(settings_)) {}

UpdateService::~UpdateService() = default;

std::optional<AvailableUpdate> UpdateService::check(std::chrono::milliseconds timeout) {
    held_ = checkForUpdate(settings_.endpoint, settings_.currentVersion, timeout, settings_.platform);
    return held_;
}

InstallOutcome UpdateService::downloadAndInstall(const DownloadEvents& events) {
    if (!held_) throw UpdateError("no update to install: no check has found one");
    installer_->requireInstallable();
    const AvailableUpdate update = *held_;
    // The folder and the file in it go when `release` does, whatever the end.
    DownloadFolder release = downloadRelease(update.download.url, settings_.currentVersion, events,
                                             settings_.stallLimit, settings_.largestDownload, settings_.tempParent);
    // The whole file is checked, and that it is the release announced,
    // before any of it is unpacked or run.
    const std::string comment =
        verifyMinisignFile(release.fd(), update.download.signature, key_, LARGEST_LEGACY_SIGNED_BYTES);
    requireReleaseComment(comment, {releaseFileName(update.download.url), update.version, update.platformKey});
    if (settings_.reached) settings_.reached(InstallStep::verified);
    // Installed from the file the check read, through the same descriptor.
    return installer_->install(release, update);
}

void UpdateService::restart() { installer_->restart(); }

void UpdateService::abandonRestart() { installer_->abandonRestart(); }

StaleVersions UpdateService::removeStaleVersions() const { return installer_->removeStale(); }

}  // namespace corvana::update
