/*
 * Works out which versioned installation a program runs from, and uses file locks to decide which
 * version folders can be deleted. A folder in use carries a shared flock on its mark file, while
 * an exclusive flock on a file in the root admits one install or clean-up at a time. HeldLock owns
 * the descriptor, and closing that descriptor gives the lock up. The clean-up takes the root's
 * lock first, then resolves the links to keep, then tries each other folder's mark exclusively,
 * which fails while anyone holds it shared.
 */
#include "update/install_layout.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "update/archive_install.h"
#include "update/update_error.h"

namespace fs = std::filesystem;

namespace corvana::update {
namespace {

// The lock file `file`, opened (made when missing, never through a link) for locking only.
int openLockFile(const fs::path& file) {
    int fd;
    do {
        fd = ::open(file.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// On false, errno is still the one flock set, which tryLockInstall needs to tell a busy lock from
// a real failure.
bool lockFile(int fd, int operation) {
    while (::flock(fd, operation) != 0) {
        if (errno != EINTR) return false;
    }
    return true;
}

}  // namespace

// Links are resolved first, so a start through `current` still yields the real version folder:
// /opt/app/versions/1.2-x/prog gives root /opt/app and folder /opt/app/versions/1.2-x. A program
// deeper inside the version folder yields nothing.
std::optional<InstallLayout> findInstallLayout(const fs::path& executable) {
    std::error_code error;
    const fs::path real = fs::canonical(executable, error);
    if (error) return std::nullopt;
    const fs::path folder = real.parent_path();
    const fs::path versions = folder.parent_path();
    if (versions.filename() != "versions") return std::nullopt;
    const fs::path root = versions.parent_path();
    // symlink_status does not follow the link, so a dangling one still counts.
    if (!fs::exists(fs::symlink_status(root / CURRENT_LINK_NAME, error))) return std::nullopt;
    return InstallLayout{root, folder, real.filename().string()};
}

namespace {

std::optional<fs::path> linkedFolder(const fs::path& root, std::string_view name) {
    std::error_code error;
    fs::path folder = fs::canonical(root / name, error);
    if (error) return std::nullopt;
    return folder;
}

// Whether `name`, an entry of the root, is a link that making `current` or
// `previous` left under its temporary name.
bool strayLinkName(std::string_view name) {
    for (const std::string_view link : {CURRENT_LINK_NAME, PREVIOUS_LINK_NAME}) {
        // For a 7-character link name, the dash must be at index 8 and the whole name longer than
        // 9, so something must follow the dash.
        if (name.size() > link.size() + 2 && name[0] == '.' && name.substr(1, link.size()) == link &&
            name[link.size() + 1] == '-') {
            return true;
        }
    }
    return false;
}

}  // namespace

std::optional<fs::path> currentFolder(const fs::path& root) { return linkedFolder(root, CURRENT_LINK_NAME); }

std::optional<fs::path> previousFolder(const fs::path& root) { return linkedFolder(root, PREVIOUS_LINK_NAME); }

HeldLock::HeldLock(HeldLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

HeldLock& HeldLock::operator=(HeldLock&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

HeldLock::~HeldLock() {
    if (fd_ >= 0) ::close(fd_);
}

// Waits while a clean-up holds the mark exclusively; a failure comes back as a lock that is not
// held, not as an exception.
HeldLock markFolderInUse(const fs::path& folder) {
    const int fd = openLockFile(folder / MARK_FILE_NAME);
    if (fd < 0) return HeldLock();
    if (!lockFile(fd, LOCK_SH)) {
        ::close(fd);
        return HeldLock();
    }
    return HeldLock(fd);
}

// Never waits: nothing is returned when another holder has the lock, and other failures throw.
std::optional<HeldLock> tryLockInstall(const fs::path& root) {
    const fs::path file = root / INSTALL_LOCK_NAME;
    const int fd = openLockFile(file);
    if (fd < 0) throw UpdateError("cannot open " + file.string() + ": " + std::strerror(errno));
    if (lockFile(fd, LOCK_EX | LOCK_NB)) return HeldLock(fd);
    const int saved = errno;
    ::close(fd);
    if (saved == EWOULDBLOCK) return std::nullopt;
    throw UpdateError("cannot lock " + file.string() + ": " + std::strerror(saved));
}

StaleVersions removeStaleVersions(const InstallLayout& layout) {
    StaleVersions result;
    std::optional<HeldLock> installing;
    try {
        installing = tryLockInstall(layout.root);
    } catch (const UpdateError&) {
        return result;  // a root this user cannot write to: nothing could be removed either
    }
    if (!installing) {
        result.deferred = true;
        return result;
    }
    std::error_code error;
    KeptVersions kept;
    // Without the running folder's resolved path it could not be recognised below, so nothing is
    // removed.
    kept.running = fs::canonical(layout.folder, error);
    if (error) return result;
    // Read under the lock: only an install switches them.
    kept.current = currentFolder(layout.root);
    kept.previous = previousFolder(layout.root);
    for (fs::directory_iterator it(layout.root, error), end; !error && it != end; it.increment(error)) {
        std::error_code statusError;
        if (!strayLinkName(it->path().filename().string()) || !it->is_symlink(statusError)) continue;
        if (fs::remove(it->path(), statusError)) result.strayLinks.push_back(it->path());
    }
    error.clear();
    for (fs::directory_iterator it(layout.root / "versions", error), end; !error && it != end; it.increment(error)) {
        std::error_code statusError;
        if (!it->is_directory(statusError) || it->is_symlink(statusError)) continue;
        // Resolved like the kept paths, so that the same folder compares equal.
        const fs::path folder = fs::canonical(it->path(), statusError);
        if (statusError || kept.keeps(folder)) continue;
        // Nobody runs from a folder whose mark this can hold alone; holding it
        // keeps a copy starting from the folder meanwhile waiting until it is gone.
        const int fd = openLockFile(it->path() / MARK_FILE_NAME);
        if (fd < 0) continue;
        // Owns the descriptor before locking, so every way out of this pass closes it.
        const HeldLock mark(fd);
        if (!lockFile(fd, LOCK_EX | LOCK_NB)) continue;
        removeVersionFolder(it->path());
        result.removed.push_back(it->path());
    }
    return result;
}

}  // namespace corvana::update
