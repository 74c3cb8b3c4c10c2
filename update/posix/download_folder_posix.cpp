#include "update/download_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "update/archive_install.h"
#include "update/update_error.h"

namespace fs = std::filesystem;

namespace corvana::update {
namespace {

const std::string FILE_NAME(DOWNLOADED_FILE_NAME);

void closeQuietly(int fd) {
    if (fd >= 0) ::close(fd);
}

// Whether the open folder `folder` holds the downloaded file (a plain file,
// no link) and nothing else.
bool holdsOnlyTheDownload(int folder) {
    const int listed = ::dup(folder);
    if (listed < 0) return false;
    DIR* entries = ::fdopendir(listed);
    if (entries == nullptr) {
        ::close(listed);
        return false;
    }
    ::rewinddir(entries);
    bool download = false;
    bool other = false;
    while (const dirent* entry = ::readdir(entries)) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        struct stat info {};
        if (name == DOWNLOADED_FILE_NAME && ::fstatat(folder, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(info.st_mode)) {
            download = true;
        } else {
            other = true;
        }
    }
    ::closedir(entries);
    return download && !other;
}

}  // namespace

DownloadFolder::DownloadFolder(const fs::path& parent) : folder_(makePrivateTempFolder(parent)) {
    try {
        lock_ = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (lock_ < 0) throw UpdateError("cannot open " + folder_.string() + ": " + std::strerror(errno));
        // A start's clean-up holds the lock of a folder only for a moment,
        // and never removes an empty one: this waits at most that long.
        while (::flock(lock_, LOCK_EX) != 0) {
            if (errno != EINTR) throw UpdateError("cannot lock " + folder_.string() + ": " + std::strerror(errno));
        }
        file_ = ::openat(lock_, FILE_NAME.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (file_ < 0) throw UpdateError("cannot make " + file().string() + ": " + std::strerror(errno));
    } catch (...) {
        closeQuietly(lock_);
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
        throw;
    }
}

DownloadFolder::~DownloadFolder() {
    if (!kept_ && !folder_.empty()) {
        // Removed while still locked, so no clean-up looks at it half gone.
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    closeQuietly(file_);
    closeQuietly(lock_);
}

DownloadFolder::DownloadFolder(DownloadFolder&& other) noexcept
    : folder_(std::move(other.folder_)), lock_(other.lock_), file_(other.file_), kept_(other.kept_) {
    other.folder_.clear();
    other.lock_ = -1;
    other.file_ = -1;
}

std::size_t removeAbandonedDownloads(const fs::path& parent) {
    std::error_code error;
    const fs::path where = parent.empty() ? fs::temp_directory_path(error) : parent;
    if (error) return 0;
    const int place = ::open(where.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (place < 0) return 0;
    const int listed = ::dup(place);
    DIR* entries = listed < 0 ? nullptr : ::fdopendir(listed);
    if (entries == nullptr) {
        closeQuietly(listed);
        ::close(place);
        return 0;
    }
    std::size_t removed = 0;
    while (const dirent* entry = ::readdir(entries)) {
        if (!std::string_view(entry->d_name).starts_with(PRIVATE_FOLDER_PREFIX)) continue;
        const int folder = ::openat(place, entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (folder < 0) continue;
        struct stat info {};
        // Its program holds the lock while it lives; the contents are looked
        // at only once the lock is taken, so a download going on is never seen.
        if (::fstat(folder, &info) == 0 && info.st_uid == ::geteuid() && ::flock(folder, LOCK_EX | LOCK_NB) == 0 &&
            holdsOnlyTheDownload(folder) && ::unlinkat(folder, FILE_NAME.c_str(), 0) == 0 &&
            ::unlinkat(place, entry->d_name, AT_REMOVEDIR) == 0) {
            ++removed;
        }
        ::close(folder);
    }
    ::closedir(entries);
    ::close(place);
    return removed;
}

}  // namespace corvana::update
