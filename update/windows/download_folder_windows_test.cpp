// Download folders on Windows: what a running download holds is left alone,
// what a killed one left is removed at the next start.
#include <fstream>

#include <gtest/gtest.h>

#include "update/archive_install.h"
#include "update/download_folder.h"
#include "update/release_file.h"

namespace fs = std::filesystem;

namespace corvana::update {
namespace {

// Clears what an earlier run left, so that the counts of removed folders start from an empty
// parent.
fs::path freshParent(const char* name) {
    const fs::path parent = fs::current_path() / name;
    fs::remove_all(parent);
    fs::create_directories(parent);
    return parent;
}

TEST(DownloadFolderWindows, HoldsItsFileOpenAndGoesWhenItEnds) {
    const fs::path parent = freshParent("download_folder_ends");
    fs::path folder;
    {
        // The inner scope ends the object's life before the last check, which needs its destructor
        // to have run.
        DownloadFolder release(parent);
        folder = release.folder();
        writeRelease(release.fd(), "release bytes", 13);
        syncRelease(release.fd());
        char back[13] = {};
        EXPECT_EQ(readReleaseAt(release.fd(), back, sizeof back, 0), 13u);
        EXPECT_EQ(std::string(back, 13), "release bytes");
        EXPECT_EQ(releaseFileSize(release.fd()), 13u);
        // Nobody else writes or removes it meanwhile.
        std::error_code error;
        // The open handle shares reading only, so both removing the file and opening it for
        // appending are refused.
        EXPECT_FALSE(fs::remove(release.file(), error));
        EXPECT_FALSE(std::ofstream(release.file(), std::ios::app).is_open());
        // The folder's name and content would qualify it for removal; only the failing deletion of
        // the held file keeps the count at 0.
        EXPECT_EQ(removeAbandonedDownloads(parent), 0u);
        EXPECT_TRUE(fs::exists(release.file()));
    }
    EXPECT_FALSE(fs::exists(folder));
}

TEST(DownloadFolderWindows, AStartRemovesOnlyWhatAKilledUpdateLeft) {
    const fs::path parent = freshParent("download_folder_left");
    // One foreign file saves its whole folder, release.download included. An empty folder is
    // skipped, and so is one without the prefix, whatever it holds.
    const struct {
        const char* folder;
        std::vector<const char*> files;
        bool removed;
    } cases[] = {
        {"corvana-update-aaaaaa", {"release.download"}, true},
        {"corvana-update-bbbbbb", {"installer.exe"}, true},
        {"corvana-update-cccccc", {"release.download", "notes.txt"}, false},
        {"corvana-update-dddddd", {}, false},
        {"something-else", {"release.download"}, false},
    };
    for (const auto& c : cases) {
        fs::create_directories(parent / c.folder);
        // The temporary stream closes at the end of the statement, so no handle of the test's own
        // blocks the removal.
        for (const char* file : c.files) std::ofstream(parent / c.folder / file) << "left";
    }
    // Of the five folders only the first two go: aaaaaa with a download and bbbbbb with an
    // installer.
    EXPECT_EQ(removeAbandonedDownloads(parent), 2u);
    for (const auto& c : cases) EXPECT_EQ(fs::exists(parent / c.folder), !c.removed) << c.folder;
}

}  // namespace
}  // namespace corvana::update
