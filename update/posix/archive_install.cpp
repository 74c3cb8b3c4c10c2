#include "update/archive_install.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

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

// Whether the reader read a header. Its warnings there are the one kind
// taken as harmless: a note about the header itself (a name in a character
// set it could not convert, an extended attribute it skipped), whose name is
// checked below like any other and whose data must then arrive in full.
// ARCHIVE_RETRY (a damaged header) and worse stop the install.
bool headerRead(int result) { return result == ARCHIVE_OK || result == ARCHIVE_WARN; }

// Everything else must be ARCHIVE_OK: a warning of the disk writer is how
// it reports a failed write, mode or time, and one of the reader's data a
// part it could not read.
bool succeeded(int result) { return result == ARCHIVE_OK; }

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
    std::vector<std::pair<std::string, std::uint64_t>> written;  // the files written, with their archive sizes

    bool taken(const std::string& name) const { return files.count(name) || links.count(name); }
};

// A tar reader of the archive open at `fd`, from its start.
std::unique_ptr<archive, ReadFree> openReader(int fd) {
    std::unique_ptr<archive, ReadFree> in(archive_read_new());
    if (!in) throw UpdateError("cannot set up the archive reader");
    archive_read_support_format_tar(in.get());
    archive_read_support_filter_gzip(in.get());
    // The file the download wrote and the signature check read, from its start.
    if (::lseek(fd, 0, SEEK_SET) != 0) {
        throw UpdateError(std::string("cannot rewind the archive: ") + std::strerror(errno));
    }
    if (archive_read_open_fd(in.get(), fd, 64 * 1024) != ARCHIVE_OK) {
        throw UpdateError("cannot open the archive: " + archiveMessage(in.get()));
    }
    return in;
}

// The bytes of an entry's data as its header gives them.
std::uint64_t dataSize(archive_entry* entry) {
    const la_int64_t size = archive_entry_size(entry);
    return size > 0 ? static_cast<std::uint64_t>(size) : 0;
}

// The archive read through once, without writing: its entries and bytes
// counted, refused as soon as they pass the limits.
UnpackedTally measureArchive(int fd, const UnpackLimits& limits) {
    auto in = openReader(fd);
    UnpackedTally tally(limits);
    for (;;) {
        archive_entry* entry = nullptr;
        const int r = archive_read_next_header(in.get(), &entry);
        if (r == ARCHIVE_EOF) break;
        if (!headerRead(r)) throw UpdateError("cannot read the archive: " + archiveMessage(in.get()));
        const char* name = archive_entry_pathname(entry);
        tally.add(name ? name : "?", dataSize(entry));
        if (archive_read_data_skip(in.get()) != ARCHIVE_OK) {
            throw UpdateError("cannot read the archive: " + archiveMessage(in.get()));
        }
    }
    return tally;
}

// The writes of the release's files, each checked by its caller. The test
// build's fault makes them fail past a number of bytes, as a full or failing
// disk would.
struct FileWrites {
    std::optional<std::uint64_t> failAfter;
    std::uint64_t written = 0;

    ssize_t write(int fd, const char* data, std::size_t size, off_t offset) {
        if (failAfter) {
            if (written >= *failAfter) {
                errno = EIO;
                return -1;
            }
            size = static_cast<std::size_t>(std::min<std::uint64_t>(size, *failAfter - written));
        }
        const ssize_t n = ::pwrite(fd, data, size, offset);
        if (n > 0) written += static_cast<std::uint64_t>(n);
        return n;
    }
};

// Makes the folders on the way to the entry `parts` that are not there yet
// (0755 through the umask, as the archive library makes them); one that is
// there must be a folder, not a link.
void makeFoldersOnTheWay(const fs::path& folder, const std::vector<std::string>& parts, const std::string& name) {
    fs::path path = folder;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        path /= parts[i];
        if (::mkdir(path.c_str(), 0755) == 0) continue;
        if (errno != EEXIST) failWithErrno("cannot make the folder", path);
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0) failWithErrno("cannot look at", path);
        if (!S_ISDIR(info.st_mode)) refuse(name, "it would be placed through a link or a file");
    }
}

// Writes the regular file of `entry` at `path` from the archive's data:
// every write, the flush and the close checked, its size on disk compared
// with the archive's. The mode goes through the umask without its
// set-user-id, set-group-id and sticky bits.
void writeFile(archive* in, archive_entry* entry, const fs::path& path, const std::string& name, FileWrites& writes) {
    const std::uint64_t size = dataSize(entry);
    const mode_t mode = archive_entry_perm(entry) & 0777;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) failWithErrno("cannot make", path);
    try {
        std::uint64_t end = 0;
        for (;;) {
            const void* block = nullptr;
            std::size_t length = 0;
            la_int64_t offset = 0;
            const int r = archive_read_data_block(in, &block, &length, &offset);
            if (r == ARCHIVE_EOF) break;
            if (!succeeded(r)) throw UpdateError("cannot read \"" + name + "\": " + archiveMessage(in));
            if (offset < 0 || static_cast<std::uint64_t>(offset) > size || length > size - offset) {
                throw UpdateError("cannot read \"" + name + "\": its data runs past its size");
            }
            const char* data = static_cast<const char*>(block);
            for (std::size_t done = 0; done < length;) {
                const ssize_t n = writes.write(fd, data + done, length - done, static_cast<off_t>(offset + done));
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) {
                    if (n == 0) errno = EIO;
                    failWithErrno("cannot write", path);
                }
                done += static_cast<std::size_t>(n);
            }
            end = std::max<std::uint64_t>(end, static_cast<std::uint64_t>(offset) + length);
        }
        // A sparse file's hole at its end.
        if (end < size && ::ftruncate(fd, static_cast<off_t>(size)) != 0) failWithErrno("cannot write", path);
        if (archive_entry_mtime_is_set(entry)) {
            // The time a file was made is only shown, never relied on: a failure here is harmless.
            const timespec times[2] = {{archive_entry_mtime(entry), archive_entry_mtime_nsec(entry)},
                                       {archive_entry_mtime(entry), archive_entry_mtime_nsec(entry)}};
            ::futimens(fd, times);
        }
        struct stat info {};
        if (::fstat(fd, &info) != 0) failWithErrno("cannot look at", path);
        requireSameSize(name, size, static_cast<std::uint64_t>(info.st_size));
        if (::fsync(fd) != 0) failWithErrno("cannot flush", path);
    } catch (...) {
        ::close(fd);
        throw;
    }
    if (::close(fd) != 0) failWithErrno("cannot close", path);
}

// Every file written must still hold its archive size, and all of them
// together the total counted when the archive was first read through.
void checkSizesOnDisk(const fs::path& folder, const Unpacked& unpacked, std::uint64_t total) {
    std::uint64_t onDisk = 0;
    for (const auto& [name, size] : unpacked.written) {
        struct stat info {};
        const fs::path path = folder / name;
        if (::lstat(path.c_str(), &info) != 0) failWithErrno("cannot look at", path);
        if (!S_ISREG(info.st_mode)) refuse(name, "it is no longer a file");
        requireSameSize(name, size, static_cast<std::uint64_t>(info.st_size));
        onDisk += static_cast<std::uint64_t>(info.st_size);
    }
    requireSameSize("the release's files together", total, onDisk);
}

// Unpacks the archive into `folder`: the regular files written here, each
// checked (writeFile), the folders and links by the archive library's disk
// writer, whose every warning is a failure. The entries are counted again
// against the limits as they come.
void unpackInto(int archiveFd, const fs::path& folder, const UnpackOptions& options, const UnpackedTally& measured) {
    auto in = openReader(archiveFd);
    std::unique_ptr<archive, WriteFree> out(archive_write_disk_new());
    if (!out) throw UpdateError("cannot set up the archive writer");
    // Without ARCHIVE_EXTRACT_PERM the modes go through the umask and lose their
    // set-user-id, set-group-id and sticky bits; owners are never restored.
    archive_write_disk_set_options(
        out.get(), ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_SECURE_SYMLINKS | ARCHIVE_EXTRACT_SECURE_NODOTDOT);

    Unpacked unpacked;
    UnpackedTally tally(options.limits);
    FileWrites writes{options.failWritesAfter};
    for (;;) {
        archive_entry* entry = nullptr;
        int r = archive_read_next_header(in.get(), &entry);
        if (r == ARCHIVE_EOF) break;
        if (!headerRead(r)) throw UpdateError("cannot read the archive: " + archiveMessage(in.get()));

        const char* rawName = archive_entry_pathname(entry);
        if (rawName == nullptr) refuse("?", "its name cannot be read");
        const std::string name = rawName;  // the entry's own copy changes below
        auto parts = componentsInside(name);
        if (!parts) refuse(name, "its name leaves the folder");
        const std::string relative = joined(*parts);
        tally.add(name, dataSize(entry));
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
            // Its data would rewrite a file already written and checked.
            if (dataSize(entry) > 0) refuse(name, "it is a hard link with data of its own");
            archive_entry_set_hardlink(entry, (folder / joined(*targetParts)).c_str());
            unpacked.files.insert(relative);
        } else if (type == AE_IFREG) {
            unpacked.files.insert(relative);
            makeFoldersOnTheWay(folder, *parts, name);
            writeFile(in.get(), entry, folder / relative, name, writes);
            unpacked.written.emplace_back(relative, dataSize(entry));
            continue;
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
        if (!succeeded(archive_write_finish_entry(out.get()))) {
            throw UpdateError(std::string("cannot finish \"") + name + "\": " + archiveMessage(out.get()));
        }
    }
    if (!succeeded(archive_write_close(out.get()))) {
        throw UpdateError("cannot finish unpacking: " + archiveMessage(out.get()));
    }
    if (unpacked.files.empty()) throw UpdateError("the archive holds no file");
    requireSameSize("the release's files as read twice", measured.bytes(), tally.bytes());
    checkSizesOnDisk(folder, unpacked, measured.bytes());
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

UnpackedRelease unpackRelease(int archive, const fs::path& root, std::string_view version,
                              const UnpackOptions& options) {
    const fs::path versions = root / "versions";
    std::error_code error;
    fs::create_directories(versions, error);
    if (error) throw UpdateError("cannot make " + versions.string() + ": " + error.message());

    // Counted and given room before anything is written.
    const UnpackedTally tally = measureArchive(archive, options.limits);
    const fs::space_info space = fs::space(versions, error);
    if (error) throw UpdateError("cannot find the free space of " + versions.string() + ": " + error.message());
    requireRoom(versions.string(), tally.roomNeeded(), space.available);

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
        unpackInto(archive, resolved, options, tally);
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

namespace {

// What the link <root>/<name> holds, as written (empty when there is no such link).
fs::path linkTarget(const fs::path& root, std::string_view name) {
    const fs::path link = root / name;
    struct stat info {};
    if (::lstat(link.c_str(), &info) != 0) {
        if (errno == ENOENT) return {};
        failWithErrno("cannot look at", link);
    }
    if (!S_ISLNK(info.st_mode)) throw UpdateError("not a link: " + link.string());
    std::error_code error;
    fs::path target = fs::read_symlink(link, error);
    if (error) throw UpdateError("cannot read the link " + link.string() + ": " + error.message());
    return target;
}

// Points the link <root>/<name> at `target` (relative to the root): a new
// link under a name nobody else uses ("." + name + "-<random>"), then renamed
// over it, which replaces it in one step; the root is flushed after.
void replaceLink(const fs::path& root, std::string_view name, const fs::path& target) {
    fs::path fresh;
    for (int attempt = 0;; ++attempt) {
        fresh = root / ("." + std::string(name) + "-" + randomHex(12));
        if (::symlink(target.c_str(), fresh.c_str()) == 0) break;
        if (errno != EEXIST || attempt == 100) failWithErrno("cannot make the link", fresh);
    }
    const fs::path link = root / name;
    if (::rename(fresh.c_str(), link.c_str()) != 0) {
        const int saved = errno;
        ::unlink(fresh.c_str());
        errno = saved;
        failWithErrno("cannot replace", link);
    }
    int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// `folder` relative to the root, refused when it is not inside it.
fs::path insideRoot(const fs::path& root, const fs::path& folder) {
    const fs::path base = fs::absolute(root).lexically_normal();
    const fs::path target = fs::absolute(folder).lexically_normal().lexically_relative(base);
    if (target.empty() || *target.begin() == ".." || target == ".") {
        throw UpdateError("the folder " + folder.string() + " is not inside " + root.string());
    }
    return target;
}

}  // namespace

fs::path switchCurrent(const fs::path& root, const fs::path& folder) {
    const fs::path target = insideRoot(root, folder);
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0) failWithErrno("cannot find", folder);
    if (!S_ISDIR(info.st_mode)) throw UpdateError("not a folder: " + folder.string());

    const fs::path old = linkTarget(root, CURRENT_LINK_NAME);
    const fs::path previous = old.empty() ? old : (old.is_absolute() ? old : root / old).lexically_normal();
    // The version being left stays to go back to: `previous` names it, as
    // `current` did, before `current` leaves it, so that no moment has it
    // named by neither.
    if (!previous.empty() && previous != (root / target).lexically_normal()) {
        replaceLink(root, PREVIOUS_LINK_NAME, old);
    }
    replaceLink(root, CURRENT_LINK_NAME, target);
    return previous;
}

void removeVersionFolder(const fs::path& folder) { removeUnpacked(folder); }

Installed installRelease(int archive, const fs::path& root, std::string_view version, std::string_view program,
                         const UnpackOptions& options) {
    std::optional<HeldLock> installLock = tryLockInstall(root);
    if (!installLock) throw UpdateError(std::string(ANOTHER_INSTALL_MESSAGE));
    UnpackedRelease unpacked = unpackRelease(archive, root, version, options);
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
