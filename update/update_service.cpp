#include "update/update_service.h"

#include <fcntl.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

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
    : settings_(std::move(settings)), key_(keyOf(settings_.publicKey)) {
    abandoned_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (abandoned_ < 0) throw UpdateError(std::string("cannot make an event descriptor: ") + std::strerror(errno));
}

UpdateService::~UpdateService() { ::close(abandoned_); }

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
        verifyMinisignFile(release.fd(), update.download.signature, key_, LARGEST_LEGACY_SIGNED_BYTES);
    requireReleaseComment(comment, {releaseFileName(update.download.url), update.version, update.platformKey});
#ifdef _WIN32
    startWindowsInstaller(release.file(), release.folder(), settings_.arguments);
    release.keep();  // the installer runs from there
    return InstallOutcome::installerStarted;
#else
    if (settings_.reached) settings_.reached(InstallStep::verified);
    // A version unpacked before and never started goes first: it holds the install lock.
    if (installed_) removeVersionFolder(installed_->folder);
    installed_.reset();
    // Unpacked from the file the check read, through the same descriptor.
    installed_ = installRelease(release.fd(), settings_.layout->root, update.version,
                                settings_.layout->executableName, settings_.unpack);
    if (settings_.reached) settings_.reached(InstallStep::unpacked);
    return InstallOutcome::installed;
#endif
}

void UpdateService::restart() {
    if (!settings_.layout) throw UpdateError(std::string(NOT_INSTALLED_MESSAGE));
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

void UpdateService::abandonRestart() {
    const std::uint64_t one = 1;
    while (::write(abandoned_, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

StaleVersions UpdateService::removeStaleVersions() const {
    if (!settings_.layout) return {};
    return update::removeStaleVersions(*settings_.layout);
}

}  // namespace corvana::update
