#include "update/archive_install.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>

#include <algorithm>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "test_support/read_file.h"
#include "test_support/small_disk.h"

namespace fs = std::filesystem;
using corvana::test_support::SmallDisk;

namespace corvana::update {
namespace {

// One entry of a test archive.
struct Entry {
    char kind;  // 'f' file, 'd' folder, 'l' symbolic link, 'h' hard link, 'c' character device, 'p' pipe
    std::string name;
    std::string data;  // a file's contents or a link's target
    int mode = 0644;
};

void writeArchive(const fs::path& file, const std::vector<Entry>& entries, bool gzip) {
    archive* a = archive_write_new();
    archive_write_set_format_pax_restricted(a);
    if (gzip) archive_write_add_filter_gzip(a);
    ASSERT_EQ(archive_write_open_filename(a, file.c_str()), ARCHIVE_OK) << archive_error_string(a);
    for (const Entry& e : entries) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, e.name.c_str());
        archive_entry_set_perm(entry, e.mode);
        switch (e.kind) {
            case 'f':
                archive_entry_set_filetype(entry, AE_IFREG);
                archive_entry_set_size(entry, static_cast<la_int64_t>(e.data.size()));
                break;
            case 'd': archive_entry_set_filetype(entry, AE_IFDIR); break;
            case 'l':
                archive_entry_set_filetype(entry, AE_IFLNK);
                archive_entry_set_symlink(entry, e.data.c_str());
                break;
            case 'h':
                archive_entry_set_filetype(entry, AE_IFREG);
                archive_entry_set_hardlink(entry, e.data.c_str());
                break;
            case 'c':
                archive_entry_set_filetype(entry, AE_IFCHR);
                archive_entry_set_rdevmajor(entry, 1);
                archive_entry_set_rdevminor(entry, 3);
                break;
            case 'p': archive_entry_set_filetype(entry, AE_IFIFO); break;
        }
        ASSERT_EQ(archive_write_header(a, entry), ARCHIVE_OK) << e.name << ": " << archive_error_string(a);
        if (e.kind == 'f' && !e.data.empty()) {
            ASSERT_EQ(archive_write_data(a, e.data.data(), e.data.size()), static_cast<la_ssize_t>(e.data.size()));
        }
        archive_entry_free(entry);
    }
    ASSERT_EQ(archive_write_close(a), ARCHIVE_OK);
    archive_write_free(a);
}

void writeFile(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

// Every name under `folder` (links not followed) with its kind, sorted.
std::vector<std::string> listing(const fs::path& folder) {
    std::vector<std::string> names;
    for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it) {
        const char kind = it->is_symlink() ? 'l' : it->is_directory() ? 'd' : 'f';
        names.push_back(std::string(1, kind) + " " + it->path().lexically_relative(folder).string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string incompressible(std::size_t size) {
    std::mt19937 random(7);
    std::string out(size, '\0');
    for (char& c : out) c = static_cast<char>(random());
    return out;
}

// A plain tar holding only the header of a regular file `name` that claims
// `size` bytes, and none of them: what a hostile archive's first entry looks
// like to a reader that has not reached its data yet.
std::string headerOnlyTar(const std::string& name, unsigned long long size) {
    std::string header(512, '\0');
    std::snprintf(header.data(), 100, "%s", name.c_str());
    std::snprintf(header.data() + 100, 8, "%07o", 0644);
    std::snprintf(header.data() + 108, 8, "%07o", 0);
    std::snprintf(header.data() + 116, 8, "%07o", 0);
    std::snprintf(header.data() + 124, 12, "%011llo", size);
    std::snprintf(header.data() + 136, 12, "%011o", 0);
    header[156] = '0';
    std::memcpy(header.data() + 257, "ustar\0" "00", 8);
    std::memset(header.data() + 148, ' ', 8);
    unsigned sum = 0;
    for (unsigned char c : header) sum += c;
    std::snprintf(header.data() + 148, 8, "%06o", sum);
    return header + std::string(4096, '\0');
}

// The archive at `file`, open for reading while the expression that made it lasts.
struct OpenArchive {
    explicit OpenArchive(const fs::path& file) : fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~OpenArchive() {
        if (fd >= 0) ::close(fd);
    }
    operator int() const { return fd; }
    int fd;
};

const Entry PROGRAM{'f', "bin/corvana-desktop", "#!/bin/sh\necho new\n", 0755};

// <scratch>/app holds an installed version 1.1.0 that `current` points at,
// and the install lock's file, as an earlier install leaves it;
// <scratch>/outside holds a file that hostile archives aim at.
class ArchiveInstall : public ::testing::Test {
protected:
    void SetUp() override {
        scratch = makePrivateTempFolder();
        root = scratch / "app";
        outside = scratch / "outside";
        oldFolder = root / "versions" / "1.1.0-old";
        fs::create_directories(oldFolder / "bin");
        writeFile(oldFolder / "bin" / "corvana-desktop", "old");
        fs::create_directory_symlink("versions/1.1.0-old", root / "current");
        writeFile(root / INSTALL_LOCK_NAME, "");
        fs::create_directories(outside);
        writeFile(outside / "target", "outside");
        archivePath = scratch / "release.tar";
        before = listing(scratch);
    }
    void TearDown() override { fs::remove_all(scratch); }

    // Nothing was added, removed or switched anywhere in the scratch folder.
    void expectUntouched() {
        EXPECT_EQ(listing(scratch), before);
        EXPECT_EQ(fs::read_symlink(root / "current"), fs::path("versions/1.1.0-old"));
        EXPECT_EQ(test_support::readFile(outside / "target"), "outside");
    }

    // Undoes a wrongly accepted install, so that the next case starts clean.
    void restore() {
        for (const std::string& item : listing(scratch)) {
            if (std::find(before.begin(), before.end(), item) == before.end()) fs::remove_all(scratch / item.substr(2));
        }
        fs::remove(root / "current");
        fs::create_directory_symlink("versions/1.1.0-old", root / "current");
    }

    fs::path scratch, root, outside, oldFolder, archivePath;
    std::vector<std::string> before;
};

// Whether another process could take `lock` exclusively now (a lock of this
// process under another open file stands for it).
bool freeToTake(const fs::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool taken = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return taken;
}

TEST_F(ArchiveInstall, UnpacksBesideTheRunningVersionAndLeavesCurrent) {
    const std::vector<Entry> release = {
        {'d', "./", "", 0755},
        {'d', "bin", "", 0755},
        PROGRAM,
        {'f', "bin/helper", "helper", 04755},
        {'f', "share/notes.txt", "notes"},
        {'l', "bin/latest", "corvana-desktop"},
        {'l', "share/bin", "../bin"},
        {'h', "share/notes-copy.txt", "./share/notes.txt"},
    };
    // Plain tar first, then a gzip-compressed one.
    for (const auto& [gzip, version] : {std::pair{false, "1.2.0"}, std::pair{true, "1.3.0"}}) {
        SCOPED_TRACE(version);
        writeArchive(archivePath, release, gzip);
        fs::path folder;
        {
            const Installed installed = installRelease(OpenArchive(archivePath), root, version, PROGRAM.name);
            folder = installed.folder;
            // Until the switch or the removal, the folder is marked and no other install can begin.
            EXPECT_FALSE(freeToTake(folder / MARK_FILE_NAME));
            EXPECT_FALSE(freeToTake(root / INSTALL_LOCK_NAME));
            EXPECT_FALSE(tryLockInstall(root));
        }
        EXPECT_TRUE(freeToTake(folder / MARK_FILE_NAME));
        EXPECT_TRUE(freeToTake(root / INSTALL_LOCK_NAME));

        EXPECT_EQ(folder.parent_path(), root / "versions");
        EXPECT_EQ(folder.filename().string().rfind(std::string(version) + "-", 0), 0u) << folder;
        EXPECT_EQ(fs::read_symlink(root / "current"), fs::path("versions/1.1.0-old"));
        EXPECT_EQ(test_support::readFile(folder / "bin" / "corvana-desktop"), PROGRAM.data);
        EXPECT_EQ(test_support::readFile(folder / "share" / "bin" / "helper"), "helper");
        EXPECT_EQ(fs::read_symlink(folder / "bin" / "latest"), fs::path("corvana-desktop"));
        EXPECT_TRUE(fs::equivalent(folder / "share" / "notes-copy.txt", folder / "share" / "notes.txt"));

        EXPECT_EQ(fs::status(folder).permissions(), fs::perms(0755));
        EXPECT_NE(fs::status(folder / "bin" / "corvana-desktop").permissions() & fs::perms::owner_exec,
                  fs::perms::none);
        const fs::perms helper = fs::status(folder / "bin" / "helper").permissions();
        EXPECT_NE(helper & fs::perms::owner_exec, fs::perms::none);
        EXPECT_EQ(helper & (fs::perms::set_uid | fs::perms::set_gid), fs::perms::none);

        EXPECT_EQ(test_support::readFile(oldFolder / "bin" / "corvana-desktop"), "old");
        std::vector<std::string> top;
        for (const auto& item : fs::directory_iterator(root)) top.push_back(item.path().filename().string());
        std::sort(top.begin(), top.end());
        EXPECT_EQ(top, (std::vector<std::string>{"current", "install.lock", "versions"}));

        // Switched by the restart once the new version runs.
        EXPECT_EQ(switchCurrent(root, folder), root / "versions" / "1.1.0-old");
        EXPECT_EQ(test_support::readFile(root / "current" / "bin" / "corvana-desktop"), PROGRAM.data);
        restore();
    }
}

TEST_F(ArchiveInstall, NothingIsInstalledWhileAnotherCopyInstallsOrWithoutItsProgram) {
    writeArchive(archivePath, {PROGRAM, {'f', "share/notes.txt", "notes"}}, false);
    {
        // Another copy installing holds the lock under an open file of its own.
        const int other = ::open((root / INSTALL_LOCK_NAME).c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
        try {
            installRelease(OpenArchive(archivePath), root, "1.2.0", PROGRAM.name);
            ADD_FAILURE() << "installed beside another install";
            restore();
        } catch (const UpdateError& e) {
            EXPECT_EQ(std::string(e.what()), ANOTHER_INSTALL_MESSAGE);
        }
        ::close(other);
        fs::remove(archivePath);
        expectUntouched();
    }
    const struct {
        const char* what;
        std::vector<Entry> entries;
    } cases[] = {
        {"no program", {{'f', "share/notes.txt", "notes"}}},
        {"a program that cannot be run", {{'f', PROGRAM.name, PROGRAM.data, 0644}}},
        {"a folder in its place", {{'d', PROGRAM.name, "", 0755}, {'f', "share/notes.txt", "notes"}}},
        {"a link to nothing runnable in its place", {{'f', "bin/data", "x", 0644}, {'l', PROGRAM.name, "data"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeArchive(archivePath, c.entries, false);
        try {
            installRelease(OpenArchive(archivePath), root, "1.2.0", PROGRAM.name);
            ADD_FAILURE() << "installed";
            restore();
        } catch (const UpdateError& e) {
            EXPECT_EQ(std::string(e.what()), "the release holds no executable " + PROGRAM.name);
        }
        fs::remove(archivePath);
        expectUntouched();
        EXPECT_TRUE(freeToTake(root / INSTALL_LOCK_NAME));
    }
}

TEST_F(ArchiveInstall, RefusesEntriesThatLeaveTheFolder) {
    const std::string outsideTarget = (outside / "target").string();
    const struct {
        const char* what;
        std::vector<Entry> entries;
        const char* reason;
    } cases[] = {
        {"absolute name", {{'f', (outside / "planted").string(), "x"}}, "leaves the folder"},
        {"../x", {{'f', "../planted", "x"}}, "leaves the folder"},
        {"a/../../x", {{'f', "a/../../planted", "x"}}, "leaves the folder"},
        {"climbing out of the root", {{'f', "bin/../../../../planted", "x"}}, "leaves the folder"},
        {"symbolic link to /etc", {{'l', "etc", "/etc"}}, "leads out"},
        {"symbolic link to ../..", {{'l', "up", "../.."}}, "leads out"},
        {"symbolic link out of a subfolder", {{'l', "bin/up", "../../outside"}}, "leads out"},
        {"symbolic link out through another link", {{'l', "here", "."}, {'l', "out", "here/.."}}, "leads out"},
        {"file placed through a symbolic link", {{'l', "lib", "bin"}, {'f', "lib/planted", "x"}}, "through a link"},
        {"hard link to an absolute name", {{'h', "passwd", outsideTarget}}, "hard link"},
        {"hard link out", {{'h', "target", "../../../outside/target"}}, "hard link"},
        {"replacing an unpacked file", {{'l', PROGRAM.name, "/etc/passwd"}}, "appears twice"},
        {"replacing an unpacked file by a link inside", {{'l', PROGRAM.name, "helper"}}, "appears twice"},
        {"replacing the folder's mark", {{'f', std::string(MARK_FILE_NAME), "x"}}, "the folder's mark"},
        {"replacing the folder's mark by a link", {{'l', "./" + std::string(MARK_FILE_NAME), "bin"}}, "the folder's mark"},
        {"character device", {{'c', "dev/null", ""}}, "device file"},
        {"named pipe", {{'p', "pipe", ""}}, "device file"},
        {"device after a folder closed to everyone",
         {{'d', "locked", "", 0}, {'f', "locked/file", "x"}, {'c', "locked-out", ""}},
         "device file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A good file first, so that something is already unpacked when the
        // hostile entry comes.
        std::vector<Entry> entries = {PROGRAM};
        entries.insert(entries.end(), c.entries.begin(), c.entries.end());
        writeArchive(archivePath, entries, false);
        try {
            installRelease(OpenArchive(archivePath), root, "6.6.6", PROGRAM.name);
            ADD_FAILURE() << "installed";
            restore();
        } catch (const UpdateError& error) {
            EXPECT_NE(std::string(error.what()).find(c.reason), std::string::npos) << error.what();
        }
        fs::remove(archivePath);
        expectUntouched();
    }
}

TEST_F(ArchiveInstall, RefusesBrokenArchives) {
    const std::vector<Entry> release = {PROGRAM, {'f', "share/data.bin", incompressible(200 * 1024)}};
    const fs::path whole = scratch / "whole";
    const struct {
        const char* what;
        std::function<void()> make;
    } cases[] = {
        {"truncated tar",
         [&] {
             writeArchive(whole, release, false);
             fs::copy_file(whole, archivePath);
             fs::resize_file(archivePath, fs::file_size(whole) / 2);
         }},
        {"truncated gzip",
         [&] {
             writeArchive(whole, release, true);
             fs::copy_file(whole, archivePath);
             fs::resize_file(archivePath, fs::file_size(whole) / 2);
         }},
        {"tar with a damaged header after a file",
         [&] {
             writeArchive(whole, release, false);
             std::string bytes = test_support::readFile(whole);
             // The second entry's header follows the first's 512-byte header and data block.
             for (std::size_t i = 1024; i < 1040; ++i) bytes[i] = '#';
             writeFile(archivePath, bytes);
         }},
        {"not an archive", [&] { writeFile(archivePath, std::string(4096, 'x')); }},
        {"empty file", [&] { writeFile(archivePath, ""); }},
        {"missing file", [] {}},
        {"no file inside",
         [&] {
             writeArchive(archivePath, {{'d', "bin", "", 0755}}, false);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.make();
        fs::remove(whole);
        EXPECT_THROW(installRelease(OpenArchive(archivePath), root, "6.6.6", PROGRAM.name), UpdateError);
        fs::remove(archivePath);
        expectUntouched();
    }
}

TEST_F(ArchiveInstall, WhatIsTooLargeOrFailsToBeWrittenInstallsNothing) {
    const std::string data = incompressible(200 * 1024);
    const std::vector<Entry> release = {PROGRAM, {'f', "share/data.bin", data}, {'f', "share/after.txt", "after"}};
    std::vector<Entry> manyFiles = {PROGRAM};
    for (std::uint64_t i = 0; i < MOST_UNPACKED_ENTRIES; ++i) manyFiles.push_back({'f', "many/" + std::to_string(i), ""});
    const struct {
        const char* what;
        std::function<void()> make;
        UnpackOptions options;
        std::string reason;
    } cases[] = {
        {"a file of 2 GiB by its header, with the build's bounds",
         [&] { writeFile(archivePath, headerOnlyTar("zeros", 2ULL << 30)); }, {},
         "the release unpacks to more than " + std::to_string(LARGEST_UNPACKED_BYTES)},
        {"one entry more than the build's bounds allow", [&] { writeArchive(archivePath, manyFiles, true); }, {},
         "the release holds more than " + std::to_string(MOST_UNPACKED_ENTRIES) + " entries"},
        {"more bytes than its bound", [&] { writeArchive(archivePath, release, true); },
         {{100 * 1024, 100}, std::nullopt}, "the release unpacks to more than 102400 bytes"},
        {"a write failing half-way through a file", [&] { writeArchive(archivePath, release, true); },
         {{}, PROGRAM.data.size() + 100'000},
         "cannot write " + (root / "versions").string()},
        {"a write failing at the first byte", [&] { writeArchive(archivePath, release, false); },
         {{}, 0}, "/bin/corvana-desktop: Input/output error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.make();
        try {
            installRelease(OpenArchive(archivePath), root, "6.6.6", PROGRAM.name, c.options);
            ADD_FAILURE() << "installed";
            restore();
        } catch (const UpdateError& error) {
            EXPECT_NE(std::string(error.what()).find(c.reason), std::string::npos) << error.what();
        }
        fs::remove(archivePath);
        expectUntouched();
        EXPECT_TRUE(freeToTake(root / INSTALL_LOCK_NAME));
    }
}

// The kernel refuses a write past the process's largest file (EFBIG), as it
// would one on a full or failing disk: the disk writer's warning that the
// archive library gives for it is a failure, whichever file it hits.
TEST_F(ArchiveInstall, AWriteTheSystemRefusesInstallsNothing) {
    writeArchive(archivePath, {PROGRAM, {'f', "share/data.bin", incompressible(200 * 1024)}}, true);
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    rlimit small = before;
    small.rlim_cur = 64 * 1024;
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string message;
    try {
        installRelease(OpenArchive(archivePath), root, "6.6.6", PROGRAM.name);
    } catch (const UpdateError& error) {
        message = error.what();
    }
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_NE(message.find("/share/data.bin: File too large"), std::string::npos) << message;
    EXPECT_EQ(message.rfind("cannot write " + (root / "versions").string(), 0), 0u) << message;
    fs::remove(archivePath);
    expectUntouched();
}

// An install root on a small disk: a release that fits with the reserve is
// unpacked; one that does not is refused before a byte is written, naming the
// disk and the room.
TEST_F(ArchiveInstall, ARootWithoutRoomForTheReleaseInstallsNothing) {
    const SmallDisk disk(scratch / "small", "20m");
    if (!disk.mounted) GTEST_SKIP() << "cannot mount a small tmpfs here (" << disk.reason << "): run as root";
    const fs::path smallRoot = disk.folder / "app";
    fs::create_directories(smallRoot / "versions" / "1.1.0-old");
    fs::create_directory_symlink("versions/1.1.0-old", smallRoot / "current");

    writeArchive(archivePath, {PROGRAM, {'f', "share/data.bin", incompressible(1024 * 1024)}}, true);
    fs::path fitted = installRelease(OpenArchive(archivePath), smallRoot, "1.2.0", PROGRAM.name).folder;
    EXPECT_EQ(fs::file_size(fitted / "share" / "data.bin"), 1024u * 1024);
    removeVersionFolder(fitted);

    writeArchive(archivePath, {PROGRAM, {'f', "share/data.bin", incompressible(5 * 1024 * 1024)}}, true);
    try {
        installRelease(OpenArchive(archivePath), smallRoot, "1.3.0", PROGRAM.name);
        ADD_FAILURE() << "installed on a disk without room for it";
    } catch (const UpdateError& error) {
        EXPECT_EQ(std::string(error.what()).rfind("not enough free space on the disk of " +
                                                      (smallRoot / "versions").string() + ": ",
                                                  0),
                  0u)
            << error.what();
    }
    std::vector<std::string> folders;
    for (const auto& item : fs::directory_iterator(smallRoot / "versions")) folders.push_back(item.path().filename());
    EXPECT_EQ(folders, std::vector<std::string>{"1.1.0-old"});
    EXPECT_EQ(fs::read_symlink(smallRoot / "current"), fs::path("versions/1.1.0-old"));
}

TEST_F(ArchiveInstall, TheVersionLeftBehindBecomesPreviousUntilTheNextSwitch) {
    writeArchive(archivePath, {PROGRAM}, false);
    const fs::path second = unpackRelease(OpenArchive(archivePath), root, "1.2.0").folder;
    const fs::path third = unpackRelease(OpenArchive(archivePath), root, "1.3.0").folder;

    EXPECT_EQ(switchCurrent(root, second), root / "versions" / "1.1.0-old");
    EXPECT_EQ(fs::read_symlink(root / "previous"), fs::path("versions/1.1.0-old"));
    EXPECT_EQ(fs::read_symlink(root / "current"), fs::path("versions") / second.filename());
    EXPECT_EQ(previousFolder(root), fs::canonical(oldFolder));

    EXPECT_EQ(switchCurrent(root, third), root / "versions" / second.filename());
    EXPECT_EQ(fs::read_symlink(root / "previous"), fs::path("versions") / second.filename());
    EXPECT_EQ(fs::read_symlink(root / "current"), fs::path("versions") / third.filename());

    // Switching to the version already current leaves `previous` alone; no temporary link stays.
    switchCurrent(root, third);
    EXPECT_EQ(fs::read_symlink(root / "previous"), fs::path("versions") / second.filename());
    std::vector<std::string> top;
    for (const auto& item : fs::directory_iterator(root)) top.push_back(item.path().filename().string());
    std::sort(top.begin(), top.end());
    EXPECT_EQ(top, (std::vector<std::string>{"current", "install.lock", "previous", "versions"}));
}

TEST_F(ArchiveInstall, SwitchRefusesACurrentThatIsNoLinkAndAFolderOutsideTheRoot) {
    writeArchive(archivePath, {PROGRAM}, false);
    const fs::path folder = unpackRelease(OpenArchive(archivePath), root, "1.2.0").folder;

    EXPECT_THROW(switchCurrent(root, outside), UpdateError);
    EXPECT_THROW(switchCurrent(root, root / "versions" / "missing"), UpdateError);
    EXPECT_EQ(fs::read_symlink(root / "current"), fs::path("versions/1.1.0-old"));

    fs::remove(root / "current");
    fs::create_directory(root / "current");
    EXPECT_THROW(switchCurrent(root, folder), UpdateError);
    EXPECT_TRUE(fs::is_directory(fs::symlink_status(root / "current")));
}

// The program's folder may be reached through a link of the system (a home
// folder on another disk, say); only links inside the archive are refused.
TEST_F(ArchiveInstall, FirstInstallThroughALinkedRootHasNoPreviousFolder) {
    fs::remove(root / "current");
    const fs::path linkedRoot = scratch / "linked-app";
    fs::create_directory_symlink("app", linkedRoot);
    writeArchive(archivePath, {PROGRAM}, false);
    const Installed installed = installRelease(OpenArchive(archivePath), linkedRoot, "1.2.0", PROGRAM.name);
    EXPECT_EQ(switchCurrent(linkedRoot, installed.folder), fs::path());
    EXPECT_EQ(test_support::readFile(root / "current" / "bin" / "corvana-desktop"), PROGRAM.data);
    EXPECT_FALSE(fs::exists(fs::symlink_status(root / "previous")));
}

TEST(SafeVersionName, KeepsOnlyPlainCharacters) {
    const struct {
        std::string version;
        std::string name;
    } cases[] = {
        {"1.2.0", "1.2.0"},
        {"1.2.0-rc.1+build_7", "1.2.0-rc.1+build_7"},
        {"../../etc", "_._.._etc"},
        {"1.2/../x", "1.2_.._x"},
        {".hidden", "_hidden"},
        {"版", "___"},
        {"", "version"},
        {std::string(100, '9'), std::string(64, '9')},
    };
    for (const auto& c : cases) EXPECT_EQ(safeVersionName(c.version), c.name) << c.version;
}

TEST(PrivateTempFolder, IsNewAndOnlyForThisUser) {
    const fs::path parent = makePrivateTempFolder();
    const mode_t oldMask = ::umask(0377);
    const fs::path first = makePrivateTempFolder(parent);
    ::umask(oldMask);
    const fs::path second = makePrivateTempFolder(parent);
    for (const fs::path& folder : {parent, first, second}) {
        struct stat info {};
        ASSERT_EQ(::lstat(folder.c_str(), &info), 0) << folder;
        EXPECT_TRUE(S_ISDIR(info.st_mode)) << folder;
        EXPECT_EQ(info.st_mode & 07777, 0700u) << folder;
        EXPECT_EQ(info.st_uid, ::getuid()) << folder;
        EXPECT_EQ(folder.filename().string().rfind("corvana-update-", 0), 0u) << folder;
    }
    EXPECT_EQ(first.parent_path(), parent);
    EXPECT_NE(first, second);
    EXPECT_THROW(makePrivateTempFolder(parent / "missing"), UpdateError);
    fs::remove_all(parent);
}

}  // namespace
}  // namespace corvana::update
