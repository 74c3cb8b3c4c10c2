/*
 * Checks how an install tree is recognised and which version folders a clean-up may remove, using
 * throwaway trees on disk. Locks of other copies are held by forked processes that report over a
 * pipe once they have the lock and then pause until killed. The fixture prepares six version
 * folders in different states, and each test adds links or locks before calling the clean-up and
 * comparing what it reports with what is left on disk.
 */
#include "update/install_layout.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <stdexcept>

#include "update/archive_install.h"

namespace fs = std::filesystem;

namespace corvana::update {
namespace {

TEST(InstallLayout, FoundOnlyInAVersionsFolderWithACurrentLink) {
    const fs::path work = makePrivateTempFolder();
    const fs::path root = work / "Corvana";
    fs::create_directories(root / "versions" / "1.1.0-ab12");
    fs::create_directories(work / "plain");
    fs::create_directories(work / "bare" / "versions" / "1.1.0");
    // The executables are real files because the lookup resolves the whole path; the "missing"
    // case below is the one without a file.
    for (const fs::path& exe : {root / "versions" / "1.1.0-ab12" / "corvana-desktop", work / "plain" / "corvana-desktop",
                                work / "bare" / "versions" / "1.1.0" / "corvana-desktop"}) {
        std::ofstream(exe) << "#!/bin/sh\n";
    }
    // A relative target is resolved from the folder holding the link, here root, and not from the
    // working folder.
    fs::create_directory_symlink("versions/1.1.0-ab12", root / "current");
    // Makes a chain of two links: launcher to current/corvana-desktop, and `current` to the
    // version folder.
    fs::create_symlink(root / "current" / "corvana-desktop", work / "launcher");

    const struct {
        std::string name;
        fs::path executable;
        bool found;
    } cases[] = {
        {"in versions/", root / "versions" / "1.1.0-ab12" / "corvana-desktop", true},
        {"through current", root / "current" / "corvana-desktop", true},
        {"through another link", work / "launcher", true},
        {"a plain folder", work / "plain" / "corvana-desktop", false},
        {"versions/ without current", work / "bare" / "versions" / "1.1.0" / "corvana-desktop", false},
        {"missing", work / "nothing", false},
    };
    for (const auto& c : cases) {
        const auto layout = findInstallLayout(c.executable);
        ASSERT_EQ(layout.has_value(), c.found) << c.name;
        if (!layout) continue;
        // The expected paths are resolved too, as the temporary folder may itself be reached
        // through a link.
        EXPECT_EQ(layout->root, fs::canonical(root)) << c.name;
        EXPECT_EQ(layout->folder, fs::canonical(root / "versions" / "1.1.0-ab12")) << c.name;
        EXPECT_EQ(layout->executableName, "corvana-desktop") << c.name;
    }
    fs::remove_all(work);
}

// A process of its own that holds a lock (a copy running from a folder, or
// one installing) until it is ended.
class OtherCopy {
public:
    // The lock is taken by a callback run in the child, after the fork. An flock belongs to the
    // open file description, which a fork shares, so a lock taken beforehand would also be held by
    // the parent and would outlive the child. The constructor waits for one byte, so once it
    // returns the lock is known to be held.
    explicit OtherCopy(const std::function<HeldLock()>& take) {
        int ends[2];
        if (::pipe(ends) != 0) throw std::runtime_error("pipe");
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ends[0]);
            const HeldLock lock = take();
            // An 'n' makes the parent throw, so a test cannot go on with a lock that was never
            // taken.
            const char held = lock.held() ? 'y' : 'n';
            if (::write(ends[1], &held, 1) != 1) std::_Exit(1);
            ::pause();
            std::_Exit(0);
        }
        ::close(ends[1]);
        char held = 0;
        if (::read(ends[0], &held, 1) != 1 || held != 'y') throw std::runtime_error("the other copy holds no lock");
        ::close(ends[0]);
    }
    ~OtherCopy() { end(); }

    void end() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        // Makes a later call, such as the destructor's, do nothing. The wait above it ensures the
        // child's lock is gone when this returns.
        pid_ = 0;
    }

private:
    pid_t pid_ = 0;
};

// <work>/root/versions holds the running version, the current one, one
// marked by another running copy, one whose copy has ended, one never run
// (no mark) and a half-unpacked one (no mark).
class StaleVersionsTest : public testing::Test {
protected:
    void SetUp() override {
        work_ = makePrivateTempFolder();
        root_ = work_ / "root";
        for (const char* name : {"1.1.0-running", "1.2.0-current", "1.0.0-held", "1.0.1-ended", "0.9.0-bare",
                                 "1.3.0-half"}) {
            fs::create_directories(versions() / name / "data");
            std::ofstream(versions() / name / "corvana-desktop") << "#!/bin/sh\n";
        }
        // Has to come before the layout is looked up at the end, since the lookup finds nothing
        // without `current` and its result is dereferenced unchecked.
        fs::create_directory_symlink("versions/1.2.0-current", root_ / "current");
        fs::remove(versions() / "1.3.0-half" / "corvana-desktop");
        markFolderInUse(versions() / "1.0.1-ended");  // taken and let go at once
        layout_ = *findInstallLayout(versions() / "1.1.0-running" / "corvana-desktop");
    }
    void TearDown() override { fs::remove_all(work_); }

    fs::path versions() const { return root_ / "versions"; }

    std::vector<std::string> folders() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(versions())) names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }

    std::vector<std::string> names(const StaleVersions& stale) const {
        std::vector<std::string> out;
        for (const auto& folder : stale.removed) out.push_back(folder.filename());
        std::sort(out.begin(), out.end());
        return out;
    }

    fs::path work_, root_;
    InstallLayout layout_;
};

TEST_F(StaleVersionsTest, OnlyFoldersNobodyHoldsAreRemoved) {
    // Without this process "1.0.0-held" is an ordinary unused folder; its name alone protects
    // nothing, as the tests that start no such process show.
    OtherCopy held([&] { return markFolderInUse(versions() / "1.0.0-held"); });
    const StaleVersions stale = removeStaleVersions(layout_);
    EXPECT_FALSE(stale.deferred);
    // Of the six folders, two stay for being running and current and one for its lock, which
    // leaves these three.
    EXPECT_EQ(names(stale), (std::vector<std::string>{"0.9.0-bare", "1.0.1-ended", "1.3.0-half"}));
    EXPECT_EQ(folders(), (std::vector<std::string>{"1.0.0-held", "1.1.0-running", "1.2.0-current"}));

    // Once that copy has ended, its folder goes too.
    held.end();
    EXPECT_EQ(names(removeStaleVersions(layout_)), std::vector<std::string>{"1.0.0-held"});
    EXPECT_EQ(folders(), (std::vector<std::string>{"1.1.0-running", "1.2.0-current"}));
}

TEST_F(StaleVersionsTest, ThePreviousVersionStaysAndAnInterruptedSwitchsLinksGo) {
    // Protects a folder that the previous test saw removed. "1.0.0-held" has no holder here and
    // goes in its place.
    fs::create_directory_symlink("versions/1.0.1-ended", root_ / "previous");
    // Links made under a temporary name and never renamed over `current` or
    // `previous` (the program was killed between the two steps).
    fs::create_directory_symlink("versions/1.3.0-half", root_ / ".current-0123456789ab");
    fs::create_directory_symlink("versions/1.0.1-ended", root_ / ".previous-0123456789ab");
    // Not such a link: left alone.
    std::ofstream(root_ / ".current-notes") << "x";
    // A link, but without the leading dot, while ".current-notes" has the prefix but is a regular
    // file. A stray must match in both name and kind.
    fs::create_directory_symlink("versions/1.2.0-current", root_ / "current-copy");

    const StaleVersions stale = removeStaleVersions(layout_);
    EXPECT_EQ(names(stale), (std::vector<std::string>{"0.9.0-bare", "1.0.0-held", "1.3.0-half"}));
    EXPECT_EQ(folders(), (std::vector<std::string>{"1.0.1-ended", "1.1.0-running", "1.2.0-current"}));
    std::vector<std::string> links;
    for (const auto& link : stale.strayLinks) links.push_back(link.filename());
    std::sort(links.begin(), links.end());
    EXPECT_EQ(links, (std::vector<std::string>{".current-0123456789ab", ".previous-0123456789ab"}));
    std::vector<std::string> top;
    for (const auto& item : fs::directory_iterator(root_)) top.push_back(item.path().filename());
    std::sort(top.begin(), top.end());
    // "install.lock" was not made by the fixture: it appears because the clean-up takes the root's
    // lock.
    EXPECT_EQ(top, (std::vector<std::string>{".current-notes", "current", "current-copy", "install.lock", "previous",
                                             "versions"}));

    // A `previous` that names nothing keeps nothing.
    fs::remove(root_ / "previous");
    // The target does not exist, so "1.0.1-ended" loses its only protection and is the one folder
    // left to remove.
    fs::create_directory_symlink("versions/gone", root_ / "previous");
    EXPECT_EQ(names(removeStaleVersions(layout_)), std::vector<std::string>{"1.0.1-ended"});
}

TEST_F(StaleVersionsTest, NothingIsTouchedWhileAnotherCopyInstalls) {
    const auto before = folders();
    {
        // The callback must return a HeldLock, so the lock is moved out of the optional; it is
        // taken in the child, not here.
        OtherCopy installing([&] { return std::move(*tryLockInstall(root_)); });
        EXPECT_FALSE(tryLockInstall(root_));
        const StaleVersions stale = removeStaleVersions(layout_);
        EXPECT_TRUE(stale.deferred);
        EXPECT_TRUE(stale.removed.empty());
        EXPECT_EQ(folders(), before);
    }
    // The temporary lock is released at the end of this statement. Kept in a variable, it would
    // make the clean-up on the next line defer.
    EXPECT_TRUE(tryLockInstall(root_));
    // Six folders less the running and the current one.
    EXPECT_EQ(removeStaleVersions(layout_).removed.size(), 4u);
}

TEST_F(StaleVersionsTest, AMarkIsSharedByEveryCopyAndKeepsNothingOnceLetGo) {
    const fs::path folder = versions() / "1.0.0-held";
    {
        const HeldLock first = markFolderInUse(folder);
        // Each call opens the mark file anew, so these are two independent shared locks even
        // within one process, and they conflict with the clean-up's exclusive one just as another
        // process's would.
        const HeldLock second = markFolderInUse(folder);  // another copy from the same folder
        EXPECT_TRUE(first.held() && second.held());
        EXPECT_TRUE(fs::exists(folder / MARK_FILE_NAME));
        removeStaleVersions(layout_);
        EXPECT_TRUE(fs::exists(folder / "corvana-desktop"));
    }
    // Both locks ended with the block. The mark file is still there, but an unlocked mark does not
    // keep its folder.
    removeStaleVersions(layout_);
    EXPECT_FALSE(fs::exists(folder));
    // A folder that cannot hold a mark leaves the copy running without one.
    EXPECT_FALSE(markFolderInUse(work_ / "missing").held());
}

}  // namespace
}  // namespace corvana::update
