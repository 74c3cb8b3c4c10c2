#include "update/install_layout.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "update/archive_install.h"
#include "update/version_restart.h"

namespace fs = std::filesystem;

namespace corvana::update {
namespace {

TEST(InstallLayout, FoundOnlyInAVersionsFolderWithACurrentLink) {
    const fs::path work = makePrivateTempFolder();
    const fs::path root = work / "Corvana";
    fs::create_directories(root / "versions" / "1.1.0-ab12");
    fs::create_directories(work / "plain");
    fs::create_directories(work / "bare" / "versions" / "1.1.0");
    for (const fs::path& exe : {root / "versions" / "1.1.0-ab12" / "corvana-desktop", work / "plain" / "corvana-desktop",
                                work / "bare" / "versions" / "1.1.0" / "corvana-desktop"}) {
        std::ofstream(exe) << "#!/bin/sh\n";
    }
    fs::create_directory_symlink("versions/1.1.0-ab12", root / "current");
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
        EXPECT_EQ(layout->root, fs::canonical(root)) << c.name;
        EXPECT_EQ(layout->folder, fs::canonical(root / "versions" / "1.1.0-ab12")) << c.name;
        EXPECT_EQ(layout->executableName, "corvana-desktop") << c.name;
    }
    fs::remove_all(work);
}

TEST(VersionRestart, TheReadyDescriptorIsTakenOnceAndSignalled) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    const struct {
        std::string value;
        bool taken;
    } cases[] = {{std::to_string(ends[1]), true}, {"", false}, {"x7", false}, {"7x", false}, {"2", false}, {"987654", false}};
    for (const auto& c : cases) {
        ::setenv(std::string(READY_FD_VARIABLE).c_str(), c.value.c_str(), 1);
        const std::optional<int> fd = takeReadyFd();
        EXPECT_EQ(std::getenv(std::string(READY_FD_VARIABLE).c_str()), nullptr) << c.value;
        ASSERT_EQ(fd.has_value(), c.taken) << c.value;
        if (!fd) continue;
        EXPECT_EQ(*fd, ends[1]);
        EXPECT_TRUE(::fcntl(*fd, F_GETFD) & FD_CLOEXEC);
        signalReady(*fd);
        char bytes[2] = {};
        EXPECT_EQ(::read(ends[0], bytes, 2), 1);  // one byte, then the end: the write end is closed
        EXPECT_EQ(bytes[0], 'x');
        EXPECT_EQ(::read(ends[0], bytes, 2), 0);
    }
    EXPECT_FALSE(takeReadyFd());  // not set at all
    ::close(ends[0]);
}

}  // namespace
}  // namespace corvana::update
