#include "update/archive_install.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <vector>

namespace fs = std::filesystem;

namespace corvana::update {
namespace {

constexpr std::size_t LONGEST_VERSION_NAME = 64;

[[noreturn]] void failWithErrno(std::string_view what, const fs::path& path) {
    throw UpdateError(std::string(what) + " " + path.string() + ": " + std::strerror(errno));
}

// mkdtemp under `parent` with the given name prefix; the folder starts as 0700.
fs::path makeUniqueFolder(const fs::path& parent, const std::string& prefix) {
    std::string pattern = (parent / (prefix + "XXXXXX")).string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (::mkdtemp(buffer.data()) == nullptr) failWithErrno("cannot make a folder in", parent);
    return fs::path(buffer.data());
}

// The components of a name taken from the archive, "." and empty ones
// dropped; nothing when the name is absolute or climbs with "..". An empty
// result names the unpacked folder itself.
std::optional<std::vector<std::string>> componentsInside(std::string_view name) {
    if (name.empty() || name.front() == '/') return std::nullopt;
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find('/', start);
        if (end == std::string_view::npos) end = name.size();
        std::string_view part = name.substr(start, end - start);
        if (part == "..") return std::nullopt;
        if (!part.empty() && part != ".") parts.emplace_back(part);
        start = end + 1;
    }
    return parts;
}

std::string joined(const std::vector<std::string>& parts) {
    std::string out;
    for (const auto& part : parts) {
        if (!out.empty()) out += '/';
        out += part;
    }
    return out;
}

// Whether a symbolic link at `linkParts` with this target stays inside the
// folder when its target is read name by name. Links met on the way are
// caught after unpacking, when every link is resolved on disk.
bool linkTargetInside(const std::vector<std::string>& linkParts, std::string_view target) {
    if (target.empty() || target.front() == '/') return false;
    std::size_t depth = linkParts.size() - 1;  // the folder holding the link
    std::size_t start = 0;
    while (start <= target.size()) {
        std::size_t end = target.find('/', start);
        if (end == std::string_view::npos) end = target.size();
        std::string_view part = target.substr(start, end - start);
        if (part == "..") {
            if (depth == 0) return false;
            --depth;
        } else if (!part.empty() && part != ".") {
            ++depth;
        }
        start = end + 1;
    }
    return true;
}

[[noreturn]] void refuse(std::string_view name, std::string_view reason) {
    throw UpdateError("refused archive entry \"" + std::string(name) + "\": " + std::string(reason));
}

// ARCHIVE_OK, or ARCHIVE_WARN for something the archive library could live
// with; ARCHIVE_RETRY (a damaged header) and worse stop the install.
bool succeeded(int result) { return result == ARCHIVE_OK || result == ARCHIVE_WARN; }

std::string archiveMessage(archive* a) {
    const char* text = archive_error_string(a);
    return text ? text : "unknown error";
}

struct ReadFree {
    void operator()(archive* a) const { archive_read_free(a); }
};
struct WriteFree {
    void operator()(archive* a) const { archive_write_free(a); }
};

// What the archive has put into the folder so far, by name relative to it.
struct Unpacked {
    std::set<std::string> folders;
    std::set<std::string> files;
    std::set<std::string> links;

    bool taken(const std::string& name) const { return files.count(name) || links.count(name); }
};

void copyData(archive* in, archive* out, const std::string& name) {
    for (;;) {
        const void* block = nullptr;
        std::size_t size = 0;
        la_int64_t offset = 0;
        int r = archive_read_data_block(in, &block, &size, &offset);
        if (r == ARCHIVE_EOF) return;
        if (!succeeded(r)) throw UpdateError(std::string("cannot read \"") + name + "\": " + archiveMessage(in));
        if (!succeeded(archive_write_data_block(out, block, size, offset))) {
            throw UpdateError(std::string("cannot write \"") + name + "\": " + archiveMessage(out));
        }
    }
}

void unpackInto(int archiveFd, const fs::path& folder) {
    std::unique_ptr<archive, ReadFree> in(archive_read_new());
    std::unique_ptr<archive, WriteFree> out(archive_write_disk_new());
    if (!in || !out) throw UpdateError("cannot set up the archive reader");
    archive_read_support_format_tar(in.get());
    archive_read_support_filter_gzip(in.get());
    // Without ARCHIVE_EXTRACT_PERM the modes go through the umask and lose their
    // set-user-id, set-group-id and sticky bits; owners are never restored.
    archive_write_disk_set_options(
        out.get(), ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_SECURE_SYMLINKS | ARCHIVE_EXTRACT_SECURE_NODOTDOT);
    // The file the download wrote and the signature check read, from its start.
    if (::lseek(archiveFd, 0, SEEK_SET) != 0) {
        throw UpdateError(std::string("cannot rewind the archive: ") + std::strerror(errno));
    }
    if (archive_read_open_fd(in.get(), archiveFd, 64 * 1024) != ARCHIVE_OK) {
        throw UpdateError("cannot open the archive: " + archiveMessage(in.get()));
    }

    Unpacked unpacked;
    for (;;) {
        archive_entry* entry = nullptr;
        int r = archive_read_next_header(in.get(), &entry);
        if (r == ARCHIVE_EOF) break;
        if (!succeeded(r)) throw UpdateError("cannot read the archive: " + archiveMessage(in.get()));

        const char* rawName = archive_entry_pathname(entry);
        if (rawName == nullptr) refuse("?", "its name cannot be read");
        const std::string name = rawName;  // the entry's own copy changes below
        auto parts = componentsInside(name);
        if (!parts) refuse(name, "its name leaves the folder");
        const std::string relative = joined(*parts);
        for (std::size_t i = 1; i < parts->size(); ++i) {
            if (unpacked.links.count(joined({parts->begin(), parts->begin() + static_cast<std::ptrdiff_t>(i)}))) {
                refuse(name, "it would be placed through a link");
            }
        }

        const char* hardTarget = archive_entry_hardlink(entry);
        const mode_t type = archive_entry_filetype(entry);
        if (parts->empty()) {
            if (hardTarget == nullptr && type == AE_IFDIR) continue;  // "./": the folder itself
            refuse(name, "it would replace the folder itself");
        }
        if (unpacked.taken(relative) || (type != AE_IFDIR && unpacked.folders.count(relative))) {
            refuse(name, "it appears twice");
        }
        if (relative == MARK_FILE_NAME) refuse(name, "it would replace the folder's mark");

        if (hardTarget != nullptr) {
            auto targetParts = componentsInside(hardTarget);
            if (!targetParts || !unpacked.files.count(joined(*targetParts))) {
                refuse(name, "it is a hard link to something other than a file unpacked before it");
            }
            archive_entry_set_hardlink(entry, (folder / joined(*targetParts)).c_str());
            unpacked.files.insert(relative);
        } else if (type == AE_IFREG) {
            unpacked.files.insert(relative);
        } else if (type == AE_IFDIR) {
            unpacked.folders.insert(relative);
        } else if (type == AE_IFLNK) {
            const char* target = archive_entry_symlink(entry);
            if (target == nullptr || !linkTargetInside(*parts, target)) refuse(name, "it is a link that leads out");
            unpacked.links.insert(relative);
        } else {
            refuse(name, "it is a device file, a pipe or a socket");
        }

        archive_entry_set_pathname(entry, (folder / relative).c_str());
        if (!succeeded(archive_write_header(out.get(), entry))) {
            throw UpdateError(std::string("cannot unpack \"") + name + "\": " + archiveMessage(out.get()));
        }
        if (archive_entry_size(entry) > 0) copyData(in.get(), out.get(), name);
        if (!succeeded(archive_write_finish_entry(out.get()))) {
            throw UpdateError(std::string("cannot finish \"") + name + "\": " + archiveMessage(out.get()));
        }
    }
    if (!succeeded(archive_write_close(out.get()))) {
        throw UpdateError("cannot finish unpacking: " + archiveMessage(out.get()));
    }
    if (unpacked.files.empty()) throw UpdateError("the archive holds no file");
}

// Every symbolic link in the folder, resolved on disk (so through other
// links), must reach something that exists inside the folder.
void checkLinksOnDisk(const fs::path& folder) {
    const std::string inside = fs::canonical(folder).string();
    for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it) {
        if (!it->is_symlink()) continue;
        char resolved[PATH_MAX];
        const std::string relative = it->path().lexically_relative(folder).string();
        if (::realpath(it->path().c_str(), resolved) == nullptr) refuse(relative, "it is a link that leads nowhere");
        const std::string_view target(resolved);
        if (target != inside && !(target.size() > inside.size() && target.substr(0, inside.size()) == inside &&
                                  target[inside.size()] == '/')) {
            refuse(relative, "it is a link that leads out");
        }
    }
}

// Flushes the unpacked files to disk so that `current` never points at a
// folder whose files a power cut could leave empty.
void flushFileSystem(const fs::path& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) failWithErrno("cannot open", folder);
    int r = ::syncfs(fd);
    ::close(fd);
    if (r != 0) failWithErrno("cannot flush", folder);
}

// Removes a partly unpacked folder, first opening up folders whose modes
// (0500, 0000, ...) would keep their contents from being removed.
void removeUnpacked(const fs::path& folder) {
    std::error_code error;
    ::chmod(folder.c_str(), 0700);
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (it->is_directory(error) && !it->is_symlink(error)) removeUnpacked(it->path());
    }
    fs::remove_all(folder, error);
}

std::string randomHex(std::size_t digits) {
    static const char HEX_DIGITS[] = "0123456789abcdef";
    std::random_device device;
    std::string out;
    for (std::size_t i = 0; i < digits; ++i) out += HEX_DIGITS[device() % 16];
    return out;
}

}  // namespace

fs::path makePrivateTempFolder(const fs::path& parent) {
    const fs::path where = parent.empty() ? fs::temp_directory_path() : parent;
    fs::path folder = makeUniqueFolder(where, std::string(PRIVATE_FOLDER_PREFIX));
    // mkdtemp's 0700 has been through the umask; set it exactly.
    if (::chmod(folder.c_str(), 0700) != 0) failWithErrno("cannot set the mode of", folder);
    return folder;
}

std::string safeVersionName(std::string_view version) {
    std::string out;
    for (char c : version) {
        if (out.size() == LONGEST_VERSION_NAME) break;
        const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                          c == '_' || c == '+' || c == '-';
        out += kept ? c : '_';
    }
    if (out.empty()) return "version";
    if (out.front() == '.') out.front() = '_';
    return out;
}

UnpackedRelease unpackRelease(int archive, const fs::path& root, std::string_view version) {
    const fs::path versions = root / "versions";
    std::error_code error;
    fs::create_directories(versions, error);
    if (error) throw UpdateError("cannot make " + versions.string() + ": " + error.message());

    // Made 0700, so nothing in it can be run by anyone else until it is complete.
    const fs::path folder = makeUniqueFolder(versions, safeVersionName(version) + "-");
    HeldLock mark;
    try {
        mark = markFolderInUse(folder);
        if (!mark.held()) failWithErrno("cannot mark", folder);
        // libarchive refuses to write through any link on the way, so it is
        // given the folder's name with the system's links resolved.
        std::error_code canonicalError;
        const fs::path resolved = fs::canonical(folder, canonicalError);
        if (canonicalError) throw UpdateError("cannot resolve " + folder.string() + ": " + canonicalError.message());
        unpackInto(archive, resolved);
        checkLinksOnDisk(folder);
        if (::chmod(folder.c_str(), 0755) != 0) failWithErrno("cannot set the mode of", folder);
        flushFileSystem(folder);
    } catch (const fs::filesystem_error& failure) {
        removeUnpacked(folder);
        throw UpdateError(failure.what());
    } catch (...) {
        removeUnpacked(folder);
        throw;
    }
    return {folder, std::move(mark)};
}

fs::path switchCurrent(const fs::path& root, const fs::path& folder) {
    const fs::path base = fs::absolute(root).lexically_normal();
    const fs::path target = fs::absolute(folder).lexically_normal().lexically_relative(base);
    if (target.empty() || *target.begin() == ".." || target == ".") {
        throw UpdateError("the folder " + folder.string() + " is not inside " + root.string());
    }
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0) failWithErrno("cannot find", folder);
    if (!S_ISDIR(info.st_mode)) throw UpdateError("not a folder: " + folder.string());

    const fs::path current = root / "current";
    fs::path previous;
    if (::lstat(current.c_str(), &info) == 0) {
        if (!S_ISLNK(info.st_mode)) throw UpdateError("not a link: " + current.string());
        std::error_code error;
        fs::path old = fs::read_symlink(current, error);
        if (error) throw UpdateError("cannot read the link " + current.string() + ": " + error.message());
        previous = (old.is_absolute() ? old : root / old).lexically_normal();
    } else if (errno != ENOENT) {
        failWithErrno("cannot look at", current);
    }

    // A new link under a name nobody else uses, then renamed over `current`:
    // rename() replaces it in one step.
    fs::path fresh;
    for (int attempt = 0;; ++attempt) {
        fresh = root / (".current-" + randomHex(12));
        if (::symlink(target.c_str(), fresh.c_str()) == 0) break;
        if (errno != EEXIST || attempt == 100) failWithErrno("cannot make the link", fresh);
    }
    if (::rename(fresh.c_str(), current.c_str()) != 0) {
        const int saved = errno;
        ::unlink(fresh.c_str());
        errno = saved;
        failWithErrno("cannot replace", current);
    }
    int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
    return previous;
}

void removeVersionFolder(const fs::path& folder) { removeUnpacked(folder); }

Installed installRelease(int archive, const fs::path& root, std::string_view version, std::string_view program) {
    std::optional<HeldLock> installLock = tryLockInstall(root);
    if (!installLock) throw UpdateError(std::string(ANOTHER_INSTALL_MESSAGE));
    UnpackedRelease unpacked = unpackRelease(archive, root, version);
    Installed installed{unpacked.folder, std::move(unpacked.mark), std::move(*installLock)};
    // Nothing starts the new version unless its program is there to be run.
    const fs::path file = installed.folder / program;
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || ::access(file.c_str(), X_OK) != 0) {
        removeUnpacked(installed.folder);
        throw UpdateError("the release holds no executable " + std::string(program));
    }
    return installed;
}

}  // namespace corvana::update
