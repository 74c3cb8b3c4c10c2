#pragma once
// Where an installed copy of the program lives on Linux, found from its own
// executable, and the locks that let several copies share it:
//   <root>/versions/<folder>/<executable>   one folder per installed version
//   <root>/versions/<folder>/.running       the folder's mark: every copy running
//                                           from the folder holds a shared lock on it
//   <root>/current -> versions/<folder>     the version started next
//   <root>/previous -> versions/<folder>    the version `current` named before the
//                                           last update: kept to go back to
//   <root>/install.lock                     held by the one copy installing (exclusive)
// A copy elsewhere (a build folder, a package) cannot update itself. Going back
// to the previous version is pointing `current` where `previous` points.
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
inline constexpr std::string_view CURRENT_LINK_NAME = "current";
inline constexpr std::string_view PREVIOUS_LINK_NAME = "previous";

// The layout of the program whose executable is `executable` (its real path
// is taken, so /proc/self/exe serves): its folder's parent is named
// "versions" and <root>/current exists. Nothing otherwise.
std::optional<InstallLayout> findInstallLayout(const std::filesystem::path& executable);

// The folder <root>/current points at (resolved), or nothing when it points nowhere.
std::optional<std::filesystem::path> currentFolder(const std::filesystem::path& root);
// Likewise <root>/previous.
std::optional<std::filesystem::path> previousFolder(const std::filesystem::path& root);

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
    bool deferred = false;                          // another copy was installing: nothing was looked at
    std::vector<std::filesystem::path> removed;     // the folders removed
    std::vector<std::filesystem::path> strayLinks;  // the links removed
};

// Whether a folder under versions/ is one to keep whoever runs from it: the
// one `current` names, the one `previous` names (to go back to) and the
// running one. Folders are compared as resolved paths.
struct KeptVersions {
    std::optional<std::filesystem::path> current;
    std::optional<std::filesystem::path> previous;
    std::filesystem::path running;

    bool keeps(const std::filesystem::path& folder) const {
        return folder == running || folder == current || folder == previous;
    }
};

// Removes what an install left behind and nobody needs: the folders under
// <root>/versions that KeptVersions does not keep and that no running copy
// has marked (each is removed while this holds its mark exclusively), such as
// a version left behind by the last update but one, or a folder whose
// unpacking failed or was cut short; and the links ".current-*" and
// ".previous-*" that a cut between making a link and renaming it over
// `current` or `previous` leaves in the root. Runs under the install root's
// lock, so a folder being unpacked or a link being switched is never touched;
// while another copy installs, nothing is done. Other failures are skipped.
StaleVersions removeStaleVersions(const InstallLayout& layout);

}  // namespace corvana::update
