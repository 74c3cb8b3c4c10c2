#pragma once
// Installing a downloaded release on Linux: its archive (already verified) is
// unpacked into a new folder beside the running version's (install_layout.h),
// under the install root's lock; `current` is switched to it in one step, but
// only once the new version has started (version_restart.h). The program lives as
//   <root>/versions/<version>-<random>/...   one folder per installed version
//   <root>/current -> versions/<version>-<random>
// and is started through `current`.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "update/install_layout.h"
#include "update/release_size.h"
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

// How an unpacking is bounded, and the test build's fault.
struct UnpackOptions {
    UnpackLimits limits;
    // Once this many bytes of the release's files are written, every later
    // write fails with EIO, as a failing disk's would. Set only by the test
    // build (CORVANA_TEST_FAIL_WRITES_AFTER); never in the shipped program.
    std::optional<std::uint64_t> failWritesAfter;
};

// Unpacks the tar archive (gzip-compressed or not) read from the open file
// `archive`, from its start, into a new folder
// <root>/versions/<safe version>-<random> and returns that folder.
// The archive is first read through without writing anything: more entries
// or bytes than `options.limits` allow, or more than the free space of
// <root>/versions holds (UnpackedTally::roomNeeded), and it is refused before
// the folder is made. Every entry must stay inside it: absolute names, ".."
// components, entries placed through a link, links (symbolic or hard) that
// lead out, device files, pipes and sockets are refused, as are archives
// without a single file. Every write, flush and close of a file is checked,
// and a warning of the disk writer is a failure; at the end every file must
// hold its archive size on disk, and the sizes their total, and everything is
// flushed to the disk. On any refusal or error the partly unpacked folder is
// removed and UpdateError (naming the entry or the file and the system's
// reason) is thrown. Set-user-id and set-group-id bits are dropped.
// The folder is marked in use (markFolderInUse) from the moment it exists, so
// no clean-up removes it while the mark is held; an entry named like the mark
// is refused.
struct UnpackedRelease {
    std::filesystem::path folder;
    HeldLock mark;
};
UnpackedRelease unpackRelease(int archive, const std::filesystem::path& root, std::string_view version,
                              const UnpackOptions& options = {});

// Points <root>/current at `folder` (which must be under <root>) by renaming a
// freshly made link over it, so that `current` is at every moment either the
// old or the new version. The folder `current` pointed at before becomes
// <root>/previous first, the same way (so a cut between the two steps leaves
// `current` on the old version and `previous` naming it too). Returns that
// folder (empty when there was none, and then `previous` is left as it was).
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
                         std::string_view program, const UnpackOptions& options = {});

}  // namespace corvana::update
