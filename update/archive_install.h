#pragma once
// Installing a downloaded release on Linux: its archive (already verified) is
// unpacked into a new folder beside the running version's (install_layout.h),
// under the install root's lock; `current` is switched to it in one step, but
// only once the new version has started (version_restart.h). The program lives as
//   <root>/versions/<version>-<random>/...   one folder per installed version
//   <root>/current -> versions/<version>-<random>
// and is started through `current`.
#include <filesystem>
#include <string>
#include <string_view>

#include "update/install_layout.h"
#include "update/update_error.h"

namespace corvana::update {

// A fresh folder only this user can enter (mode 0700), named
// PRIVATE_FOLDER_PREFIX + "XXXXXX" under `parent` (the system's temporary
// folder when empty), for downloads.
inline constexpr std::string_view PRIVATE_FOLDER_PREFIX = "corvana-update-";
std::filesystem::path makePrivateTempFolder(const std::filesystem::path& parent = {});

// The version as a folder name: letters, digits, '.', '_', '+' and '-' kept,
// anything else replaced by '_', at most 64 bytes, "version" when nothing
// usable is left, never starting with '.'.
std::string safeVersionName(std::string_view version);

// Unpacks the tar archive (gzip-compressed or not) read from the open file
// `archive`, from its start, into a new folder
// <root>/versions/<safe version>-<random> and returns that folder. Every
// entry must stay inside it: absolute names, ".." components, entries placed
// through a link, links (symbolic or hard) that lead out, device files, pipes
// and sockets are refused, as are archives without a single file. On any
// refusal or error the partly unpacked folder is removed and UpdateError
// (naming the entry or the file operation) is thrown. Set-user-id and set-group-id bits are dropped.
// The folder is marked in use (markFolderInUse) from the moment it exists, so
// no clean-up removes it while the mark is held; an entry named like the mark
// is refused.
struct UnpackedRelease {
    std::filesystem::path folder;
    HeldLock mark;
};
UnpackedRelease unpackRelease(int archive, const std::filesystem::path& root, std::string_view version);

// Points <root>/current at `folder` (which must be under <root>) by renaming a
// freshly made link over it, so that `current` is at every moment either the
// old or the new version. Returns the folder `current` pointed at before
// (empty when there was none); that folder is kept for the caller to remove
// once the new version has started.
std::filesystem::path switchCurrent(const std::filesystem::path& root, const std::filesystem::path& folder);

// Removes a version's folder and everything in it, even folders whose modes
// keep their contents from being removed; failures are ignored.
void removeVersionFolder(const std::filesystem::path& folder);

// Why an install fails while another copy of the program holds the install root's lock.
inline constexpr std::string_view ANOTHER_INSTALL_MESSAGE = "another copy of the program is installing an update";

// A new version unpacked and not yet current: its folder, its mark and the
// install root's lock, held until the switch to it or its removal.
struct Installed {
    std::filesystem::path folder;
    HeldLock mark;
    HeldLock installLock;
};

// Takes the install root's lock (ANOTHER_INSTALL_MESSAGE when another copy
// holds it), unpacks the release (unpackRelease) and checks that `program`
// (a name inside the folder) is an executable file there; on failure the new
// folder is removed. `current` is not touched.
Installed installRelease(int archive, const std::filesystem::path& root, std::string_view version,
                         std::string_view program);

}  // namespace corvana::update
