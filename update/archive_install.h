#pragma once
// Installing a downloaded release on Linux: its archive (already verified) is
// unpacked into a new folder beside the running version's, and the `current`
// link is switched to it in one step. The program lives as
//   <root>/versions/<version>-<random>/...   one folder per installed version
//   <root>/current -> versions/<version>-<random>
// and is started through `current`.
#include <filesystem>
#include <string>
#include <string_view>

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
std::filesystem::path unpackRelease(int archive, const std::filesystem::path& root, std::string_view version);

// Points <root>/current at `folder` (which must be under <root>) by renaming a
// freshly made link over it, so that `current` is at every moment either the
// old or the new version. Returns the folder `current` pointed at before
// (empty when there was none); that folder is kept for the caller to remove
// once the new version has started.
std::filesystem::path switchCurrent(const std::filesystem::path& root, const std::filesystem::path& folder);

struct Installed {
    std::filesystem::path folder;    // the new version's folder
    std::filesystem::path previous;  // the folder `current` pointed at before, or empty
};

// Removes a version's folder and everything in it, even folders whose modes
// keep their contents from being removed; failures are ignored.
void removeVersionFolder(const std::filesystem::path& folder);

// unpackRelease then switchCurrent; a failed switch removes the new folder.
Installed installRelease(int archive, const std::filesystem::path& root, std::string_view version);

}  // namespace corvana::update
