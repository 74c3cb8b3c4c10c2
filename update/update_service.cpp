#include "update/update_service.h"

#include <fstream>
#include <sstream>

#include "update/archive_install.h"
#include "update/update_error.h"
#include "update/update_http.h"
#include "update/windows_installer.h"

namespace fs = std::filesystem;

namespace corvana::update {
namespace {

std::string readWholeFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw UpdateError("cannot read the download " + file.string());
    std::ostringstream out;
    out << in.rdbuf();
    if (!in.good() && !in.eof()) throw UpdateError("cannot read the download " + file.string());
    return std::move(out).str();
}

MinisignPublicKey keyOf(std::string_view base64) {
    const auto key = decodeMinisignPublicKey(base64);
    if (!key) throw UpdateError("the update public key is not a minisign public key");
    return *key;
}

// Removes the download's folder when it goes out of scope, unless kept.
struct DownloadFolder {
    fs::path folder;
    bool kept = false;
    ~DownloadFolder() {
        if (kept) return;
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
};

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
    const DownloadedRelease release = downloadRelease(update.download.url, settings_.currentVersion, events,
                                                      settings_.stallLimit, settings_.tempParent);
    DownloadFolder download{release.folder};
    // The whole file is checked before any of it is unpacked or run.
    verifyMinisignSignature(readWholeFile(release.file), update.download.signature, key_);
#ifdef _WIN32
    startWindowsInstaller(release.file, release.folder, settings_.arguments);
    download.kept = true;  // the installer runs from there
    return InstallOutcome::installerStarted;
#else
    installRelease(release.file, settings_.layout->root, update.version);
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
