#pragma once
// Where an installed copy of the program lives on Linux, found from its own
// executable, and the locks that let several copies share it:
//   <root>/versions/<folder>/<executable>   one folder per installed version
//   <root>/versions/<folder>/.running       the folder's mark: every copy running
//                                           from the folder holds a shared lock on it
//   <root>/current -> versions/<folder>     the version started next
//   <root>/install.lock                     held by the one copy installing (exclusive)
// A copy elsewhere (a build folder, a package) cannot update itself.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvana::update {

struct InstallLayout {
    std::filesystem::path root;    // holds versions/ and current
    std::filesystem::path folder;  // the running version's folder, under <root>/versions
    std::string executableName;    // the executable's file name in that folder
};

inline constexpr std::string_view MARK_FILE_NAME = ".running";
inline constexpr std::string_view INSTALL_LOCK_NAME = "install.lock";

// The layout of the program whose executable is `executable` (its real path
// is taken, so /proc/self/exe serves): its folder's parent is named
// "versions" and <root>/current exists. Nothing otherwise.
std::optional<InstallLayout> findInstallLayout(const std::filesystem::path& executable);

// The folder <root>/current points at (resolved), or nothing when it points nowhere.
std::optional<std::filesystem::path> currentFolder(const std::filesystem::path& root);

// A lock (flock) on an open file, held until this is destroyed. Its
// descriptor is closed on exec, so no program started meanwhile holds it.
class HeldLock {
public:
    HeldLock() = default;
    explicit HeldLock(int fd) : fd_(fd) {}
    HeldLock(HeldLock&& other) noexcept;
    HeldLock& operator=(HeldLock&& other) noexcept;
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;
    ~HeldLock();

    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// Marks `folder` as in use for as long as the lock lives: a shared lock on
// its mark file, made when missing. Waits while a clean-up that found the
// folder unused is removing it. Unheld when the mark cannot be made (a folder
// this user cannot write to).
HeldLock markFolderInUse(const std::filesystem::path& folder);

// The install root's lock, taken when no other copy holds it; nothing when
// one does. Throws UpdateError when the lock file cannot be made.
std::optional<HeldLock> tryLockInstall(const std::filesystem::path& root);

// What a clean-up did.
struct StaleVersions {
    bool deferred = false;                       // another copy was installing: nothing was looked at
    std::vector<std::filesystem::path> removed;  // the folders removed
};

// Removes the folders under <root>/versions that nobody needs: neither the
// running one nor the one `current` points at, and none that a running copy
// has marked (each is removed while this holds its mark exclusively). Runs
// under the install root's lock, so a folder being unpacked is never touched;
// while another copy installs, nothing is done. Other failures are skipped.
StaleVersions removeStaleVersions(const InstallLayout& layout);

}  // namespace corvana::update
