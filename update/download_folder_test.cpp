/*
 * Exercises the download folder on a real file system, inside a parent folder made afresh for each
 * test, so the clean-up sees only what that test put there. Abandoned downloads come from forked
 * processes: a child makes a download and pauses, and killing it leaves the folder without its
 * destructor having run. Look-alike folders are built by hand, and both the returned count and the
 * remaining names are checked, so a wrong removal shows as well as a missed one.
 */
#include "update/download_folder.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "update/archive_install.h"
#include "update/update_error.h"

namespace fs = std::filesystem;

namespace corvana::update {
namespace {

void writeFile(const fs::path& file, std::string_view bytes) { std::ofstream(file, std::ios::binary) << bytes; }

// The names in `folder`, sorted.
std::vector<std::string> names(const fs::path& folder) {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder)) found.push_back(entry.path().filename());
    // Directory iteration has no specified order, so sorting is what lets callers compare with a
    // literal list.
    std::sort(found.begin(), found.end());
    return found;
}

// A parent folder of the test's own stands for the system's temporary folder.
class DownloadFolderTest : public testing::Test {
protected:
    void SetUp() override { parent_ = makePrivateTempFolder(); }
    void TearDown() override { fs::remove_all(parent_); }
    fs::path parent_;
};

TEST_F(DownloadFolderTest, HoldsOneOpenFileAndGoesWithTheObject) {
    // Declared outside the block so that the path can still be checked once the object is gone.
    fs::path folder;
    {
        DownloadFolder download(parent_);
        folder = download.folder();
        EXPECT_EQ(folder.parent_path(), parent_);
        EXPECT_TRUE(folder.filename().string().starts_with(PRIVATE_FOLDER_PREFIX));
        EXPECT_EQ(fs::status(folder).permissions(), fs::perms::owner_all);
        EXPECT_EQ(names(folder), std::vector<std::string>{std::string(DOWNLOADED_FILE_NAME)});
        ASSERT_EQ(::write(download.fd(), "bytes", 5), 5);
        char back[5] = {};
        // The write moved the descriptor's offset to 5. pread reads from offset 0 whatever that
        // offset is, so no seek is needed.
        ASSERT_EQ(::pread(download.fd(), back, sizeof back, 0), 5);
        EXPECT_EQ(std::string(back, 5), "bytes");
        EXPECT_EQ(fs::file_size(download.file()), 5u);

        // While it lives, no clean-up takes it.
        EXPECT_EQ(removeAbandonedDownloads(parent_), 0u);
        EXPECT_TRUE(fs::exists(download.file()));

        // The moved-from object is still destroyed at the end of the block, so the move has to
        // hand over the lock and the folder for the clean-up below to find it still held.
        const DownloadFolder moved(std::move(download));
        EXPECT_EQ(moved.folder(), folder);
        EXPECT_EQ(removeAbandonedDownloads(parent_), 0u);
    }
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_TRUE(fs::is_empty(parent_));
    EXPECT_THROW(DownloadFolder(parent_ / "missing"), UpdateError);
}

// A program downloading into a DownloadFolder under `parent` in a process of
// its own, until it is killed (the destructor never runs).
class DownloadingProgram {
public:
    // Returns only once the child has set up its download. The parent closes its own writing end
    // before reading, as the loop ends at end of file and that comes only when no writing end is
    // open. A child that fails exits without sending anything, which leaves the folder path empty.
    explicit DownloadingProgram(const fs::path& parent) {
        int pipe[2];
        if (::pipe(pipe) != 0) throw std::runtime_error("pipe");
        pid_ = ::fork();
        if (pid_ == 0) {
            try {
                // Never deleted, so the lock lasts exactly as long as the process.
                auto* download = new DownloadFolder(parent);
                [[maybe_unused]] auto written = ::write(download->fd(), "half a release", 14);
                const std::string path = download->folder().string();
                // Sent after the 14 bytes are written, so a parent that has the path can rely on
                // the file's size.
                written = ::write(pipe[1], path.data(), path.size());
            } catch (...) {
                ::_exit(1);
            }
            ::close(pipe[1]);
            ::pause();
            ::_exit(0);
        }
        ::close(pipe[1]);
        char buffer[512];
        for (ssize_t n; (n = ::read(pipe[0], buffer, sizeof buffer)) > 0;) {
            folder_ += std::string(buffer, static_cast<std::size_t>(n));
        }
        ::close(pipe[0]);
    }
    ~DownloadingProgram() { kill(); }

    const fs::path& folder() const { return folder_; }
    void kill() {
        // Guards the second call, from the destructor after an explicit kill. It also matters
        // because kill(2) given 0 signals the caller's whole process group. Waiting for the child
        // below means its descriptors are closed, and its lock released, before this returns.
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = 0;
    }

private:
    pid_t pid_ = 0;
    fs::path folder_;
};

TEST_F(DownloadFolderTest, AStartRemovesTheFolderOfAKilledProgramAndKeepsALiveOnes) {
    DownloadingProgram killed(parent_);
    DownloadingProgram living(parent_);
    ASSERT_TRUE(fs::exists(killed.folder() / DOWNLOADED_FILE_NAME));
    ASSERT_TRUE(fs::exists(living.folder() / DOWNLOADED_FILE_NAME));

    EXPECT_EQ(removeAbandonedDownloads(parent_), 0u);  // both still running
    killed.kill();
    EXPECT_TRUE(fs::exists(killed.folder() / DOWNLOADED_FILE_NAME));  // left behind

    EXPECT_EQ(removeAbandonedDownloads(parent_), 1u);
    EXPECT_FALSE(fs::exists(killed.folder()));
    // Still the full 14 bytes: the clean-up neither removed nor truncated the file in use.
    EXPECT_EQ(fs::file_size(living.folder() / DOWNLOADED_FILE_NAME), 14u);

    living.kill();
    EXPECT_EQ(removeAbandonedDownloads(parent_), 1u);
    EXPECT_TRUE(fs::is_empty(parent_));
}

TEST_F(DownloadFolderTest, OnlyFoldersThatHoldNothingButTheDownloadAreRemoved) {
    const std::string prefix(PRIVATE_FOLDER_PREFIX);
    const std::string file(DOWNLOADED_FILE_NAME);
    // Makes the folder and returns its path, so a file can be put in it in the same expression.
    const auto folder = [&](const std::string& name) {
        fs::create_directory(parent_ / name);
        return parent_ / name;
    };
    {
        DownloadFolder kept(parent_);  // a Windows installer's folder, or one of a dead program
        kept.keep();
        fs::rename(kept.folder(), parent_ / (prefix + "abandoned"));
    }
    writeFile(folder(prefix + "abandoned-empty-file") / file, "");
    writeFile(folder(prefix + "with-more") / file, "x");
    writeFile(parent_ / (prefix + "with-more") / "notes.txt", "a test's own scratch folder");
    // The right name on the wrong kind of entry: a directory here, a symbolic link on the next
    // line.
    fs::create_directory(folder(prefix + "only-a-folder") / file);
    fs::create_symlink("/etc/hostname", folder(prefix + "a-link") / file);
    folder(prefix + "empty");
    writeFile(folder("other-" + file) / file, "x");
    writeFile(folder("elsewhere") / file, "x");
    // Leads to a folder with fitting contents. Following the link would delete the file in
    // "elsewhere", which is checked separately below.
    fs::create_directory_symlink(parent_ / "elsewhere", parent_ / (prefix + "link-to-a-folder"));
    writeFile(parent_ / (prefix + "a-file"), "x");

    // The two are "abandoned" and "abandoned-empty-file"; an empty download still counts as one.
    EXPECT_EQ(removeAbandonedDownloads(parent_), 2u);
    EXPECT_EQ(names(parent_), (std::vector<std::string>{prefix + "a-file", prefix + "a-link", prefix + "empty",
                                                        prefix + "link-to-a-folder", prefix + "only-a-folder",
                                                        prefix + "with-more", "elsewhere", "other-" + file}));
    EXPECT_EQ(names(parent_ / "elsewhere"), std::vector<std::string>{file});
    EXPECT_EQ(removeAbandonedDownloads(parent_ / "missing"), 0u);
}

}  // namespace
}  // namespace corvana::update
