#pragma once
// The update facility as the desktop host uses it: check the endpoint and
// hold the update found, then download it (at most the largest download),
// verify the whole file against the manifest's signature with the configured
// key and that the signature names the release announced (release_comment.h),
// and install it (Linux: into
// the versions folder, beside the running version; Windows: the installer
// takes over), and restart into the new version, which becomes current only
// once it has started. Every failure is an UpdateError; nothing is installed
// or made executable unless the signature holds, and the running version
// stays current. Not thread-safe, but for abandonRestart: the host calls it
// from one background thread.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "update/archive_install.h"
#include "update/download_events.h"
#include "update/install_layout.h"
#include "update/minisign_verify.h"
#include "update/update_http.h"
#include "update/update_manifest.h"
#include "update/version_restart.h"

namespace corvana::update {

class ReleaseInstaller;

// The endpoint on the call centre's server: the base URL + "/desktop/latest.json".
std::string updateEndpoint(std::string_view serverBaseUrl);

// Why a copy of the program outside the versions layout cannot install.
inline constexpr std::string_view NOT_INSTALLED_MESSAGE =
    "this copy of the program is not installed in a versions folder";

// The points of an install past which a fault leaves something behind: the
// test build can hold the program at one (UpdateSettings::reached).
enum class InstallStep { verified, unpacked };

struct UpdateSettings {
    std::string endpoint;        // updateEndpoint(server base URL)
    std::string publicKey;       // base64 of the minisign .pub file
    std::string currentVersion;  // the running version
    PlatformTarget platform = buildPlatform();
    std::optional<InstallLayout> layout;  // Linux: where this copy is installed; none: it cannot install
    std::vector<std::string> arguments;   // the program's arguments (without its name), passed on
    std::chrono::seconds stallLimit{60};  // a download with no byte for this long fails
    std::chrono::milliseconds readyWait = READY_WAIT;
    std::filesystem::path tempParent;  // where downloads go; empty: the system's temporary folder
    std::uint64_t largestDownload = LARGEST_DOWNLOAD_BYTES;  // a larger release is refused
    UnpackOptions unpack;                                    // what a release may unpack to
    std::function<void(InstallStep)> reached;  // told as each step is passed; none in the shipped program
};

// What a successful download-and-install leaves to the caller.
enum class InstallOutcome {
    installed,         // Linux: the new version is unpacked beside the running one; restart() starts it
    installerStarted,  // Windows: the installer runs; the program must end now with status 0
};

class UpdateService {
public:
    // Throws UpdateError when the key is not a minisign public key.
    explicit UpdateService(UpdateSettings settings);
    ~UpdateService();
    UpdateService(const UpdateService&) = delete;
    UpdateService& operator=(const UpdateService&) = delete;

    const std::string& currentVersion() const { return settings_.currentVersion; }

    // One check (checkForUpdate) bounded by `timeout`. A successful check
    // holds what it found (an update, or none); a failed one changes nothing.
    std::optional<AvailableUpdate> check(std::chrono::milliseconds timeout);

    // Downloads the held update (events as it arrives), verifies it and
    // installs it. Fails when no update is held and, on Linux, when this copy
    // has no install layout (NOT_INSTALLED_MESSAGE) before anything is fetched.
    // On Linux the new version is unpacked (installRelease) and held, with the
    // install root's lock, until restart(); a later install replaces it.
    InstallOutcome downloadAndInstall(const DownloadEvents& events);

    // Linux: starts the version that downloadAndInstall unpacked, from its
    // folder, and returns once it has reported that it is up and `current`
    // names it (restartInto); the caller then ends with status 0. On any
    // failure `current` stays on the running version and the new folder is
    // removed.
    void restart();

    // Makes a restart that is waiting for the new version fail now, and any
    // later one at once (the window is closing). Any thread may call it.
    void abandonRestart();

    // Removes what earlier updates left and nobody needs. Linux: the folders
    // under versions/ (removeStaleVersions), nothing without a layout;
    // Windows: the download and installer folders of updates that ended
    // without removing them (removeAbandonedDownloads), and reports none.
    StaleVersions removeStaleVersions() const;

private:
    UpdateSettings settings_;
    MinisignPublicKey key_;
    std::optional<AvailableUpdate> held_;
    std::unique_ptr<ReleaseInstaller> installer_;  // this system's (release_installer.h)
};

}  // namespace corvana::update
