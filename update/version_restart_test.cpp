#include "update/version_restart.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/eventfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "test_support/read_file.h"
#include "update/archive_install.h"
#include "update/update_error.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace corvana::update {
namespace {

bool running(pid_t pid) {
    // The stand-ins are children of the restart, collected by it: once it
    // has stopped one, its number names no process.
    return ::kill(pid, 0) == 0;
}

// Stand-ins of the new version. Each notes its process number and real path
// in $CORVANA_TEST_RECORD first.
const std::string NOTE = "#!/bin/sh\nprintf '%s %s\\n' \"$$\" \"$(readlink -f \"$0\")\" > \"$CORVANA_TEST_RECORD\"\n";
const std::string REPORTS = NOTE + "for a in \"$@\"; do printf '[%s]\\n' \"$a\" >> \"$CORVANA_TEST_RECORD\"; done\n"
                                   "printf x >&\"$CORVANA_UPDATE_READY_FD\"\nexec sleep 30\n";
const std::string ENDS = NOTE + "exit 3\n";
const std::string HANGS = NOTE + "exec sleep 30\n";
const std::string NOT_A_PROGRAM = "\x7f" "ELF this is no program";

// <work>/root holds the running version (versions/1.1.0, which `current`
// names) and a new one unpacked beside it (versions/1.2.0-new) with a
// stand-in as its program.
class RestartInto : public testing::Test {
protected:
    void SetUp() override {
        work_ = makePrivateTempFolder();
        root_ = work_ / "root";
        fs::create_directories(root_ / "versions" / "1.1.0");
        fs::create_directories(root_ / "versions" / "1.2.0-new");
        std::ofstream(root_ / "versions" / "1.1.0" / "corvana-desktop") << "#!/bin/sh\n";
        fs::create_directory_symlink("versions/1.1.0", root_ / "current");
        layout_ = *findInstallLayout(root_ / "current" / "corvana-desktop");
        record_ = work_ / "record.txt";
        ::setenv("CORVANA_TEST_RECORD", record_.c_str(), 1);
    }
    void TearDown() override {
        ::unsetenv("CORVANA_TEST_RECORD");
        fs::remove_all(work_);
    }

    fs::path newFolder() const { return fs::canonical(root_ / "versions" / "1.2.0-new"); }

    void program(const std::string& text) {
        const fs::path file = root_ / "versions" / "1.2.0-new" / "corvana-desktop";
        std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
        fs::permissions(file, fs::perms::owner_all);
    }

    // The stand-in's process number, once it has noted it.
    pid_t started() const {
        std::istringstream in(test_support::readFile(record_));
        pid_t pid = 0;
        in >> pid;
        return pid;
    }

    fs::path work_, root_, record_;
    InstallLayout layout_;
};

TEST_F(RestartInto, TheNewVersionBecomesCurrentOnlyOnceItsByteHasCome) {
    program(REPORTS);
    restartInto(layout_, newFolder(), {"--automation", "two words", ""}, 10'000ms);
    EXPECT_EQ(fs::read_symlink(root_ / "current"), fs::path("versions/1.2.0-new"));
    const pid_t pid = started();
    EXPECT_EQ(test_support::readFile(record_), std::to_string(pid) + " " + (newFolder() / "corvana-desktop").string() +
                                     "\n[--automation]\n[two words]\n[]\n");
    EXPECT_TRUE(running(pid));  // it goes on as the program
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

TEST_F(RestartInto, EveryFailureStopsTheNewProgramAndLeavesCurrent) {
    const struct {
        std::string name;
        std::string program;
        std::chrono::milliseconds wait;
        bool abandoned;
        std::string reason;
    } cases[] = {
        {"it ends without the byte", ENDS, 10'000ms, false, "ended before it reported that it started"},
        {"it never answers", HANGS, 1500ms, false, "did not report that it started within 1500 ms"},
        {"it cannot be executed", NOT_A_PROGRAM, 10'000ms, false, "Exec format error"},
        {"the restart is abandoned", HANGS, 10'000ms, true, "the restart was abandoned"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        program(c.program);
        fs::remove(record_);
        const int abandon = ::eventfd(c.abandoned ? 1 : 0, EFD_CLOEXEC);
        const auto begun = std::chrono::steady_clock::now();
        try {
            restartInto(layout_, newFolder(), {}, c.wait, abandon);
            ADD_FAILURE() << "restarted";
        } catch (const UpdateError& e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
        ::close(abandon);
        EXPECT_LT(std::chrono::steady_clock::now() - begun, 8s);
        EXPECT_EQ(fs::read_symlink(root_ / "current"), fs::path("versions/1.1.0"));
        if (fs::exists(record_)) {
            EXPECT_FALSE(running(started()));
        }
        EXPECT_TRUE(fs::exists(newFolder()));  // removing it is the caller's
    }
}

TEST_F(RestartInto, ACurrentThatCannotBeSwitchedStopsTheStartedProgram) {
    program(REPORTS);
    fs::remove(root_ / "current");
    fs::create_directory(root_ / "current");  // not a link: the switch refuses it
    EXPECT_THROW(restartInto(layout_, newFolder(), {}, 10'000ms), UpdateError);
    EXPECT_FALSE(running(started()));
    EXPECT_TRUE(fs::is_directory(fs::symlink_status(root_ / "current")));
}

TEST(ReadyPipe, TheDescriptorIsTakenOnceAndSignalled) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    const struct {
        std::string value;
        bool taken;
    } cases[] = {{std::to_string(ends[1]), true}, {"", false}, {"x7", false}, {"7x", false}, {"2", false}, {"987654", false}};
    for (const auto& c : cases) {
        ::setenv(std::string(READY_FD_VARIABLE).c_str(), c.value.c_str(), 1);
        const std::optional<ReadyPipe> ready = takeReadyPipe();
        EXPECT_EQ(std::getenv(std::string(READY_FD_VARIABLE).c_str()), nullptr) << c.value;
        ASSERT_EQ(ready.has_value(), c.taken) << c.value;
        if (!ready) continue;
        EXPECT_EQ(ready->fd, ends[1]);
        EXPECT_EQ(ready->starter, ::getppid());  // its reader is still open
        EXPECT_TRUE(::fcntl(ready->fd, F_GETFD) & FD_CLOEXEC);
        EXPECT_TRUE(signalReady(*ready));
        char byte = 0;
        EXPECT_EQ(::read(ends[0], &byte, 1), 1);
        EXPECT_EQ(byte, 'x');
    }
    EXPECT_FALSE(takeReadyPipe());  // not set at all
    ::close(ends[0]);
    ::close(ends[1]);
}

// The starter is a child process of the test here, standing for the new
// program's parent: it holds the read end, and ends with it.
TEST(ReadyPipe, TheWaitEndsOnceTheStarterHasEnded) {
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    const pid_t starter = ::fork();
    if (starter == 0) {
        ::close(ends[1]);
        char byte = 0;
        if (::read(ends[0], &byte, 1) != 1) std::_Exit(1);
        ::usleep(300'000);
        std::_Exit(0);
    }
    ::close(ends[0]);
    const ReadyPipe ready{ends[1], starter};
    EXPECT_TRUE(signalReady(ready));
    const auto begun = std::chrono::steady_clock::now();
    std::thread reaper([starter] { ::waitpid(starter, nullptr, 0); });
    // getppid() never names that child: the wait rests on the pipe alone.
    EXPECT_TRUE(waitForStarterToEnd(ReadyPipe{ends[1], 0}, 10'000ms));
    EXPECT_GE(std::chrono::steady_clock::now() - begun, 250ms);
    reaper.join();
    EXPECT_EQ(::fcntl(ends[1], F_GETFD), -1);  // closed
}

TEST(ReadyPipe, AStarterThatHasEndedIsNoticedWithoutASignal) {
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    ::close(ends[0]);
    ::setenv(std::string(READY_FD_VARIABLE).c_str(), std::to_string(ends[1]).c_str(), 1);
    const std::optional<ReadyPipe> ready = takeReadyPipe();
    ASSERT_TRUE(ready);
    EXPECT_EQ(ready->starter, 0);  // already gone: the parent is not it
    // SIGPIPE's default would end this test program.
    EXPECT_FALSE(signalReady(*ready));
    sigset_t pending;
    sigpending(&pending);
    EXPECT_FALSE(sigismember(&pending, SIGPIPE));
    EXPECT_TRUE(waitForStarterToEnd(*ready, 10'000ms));

    // A starter that stays is waited for no longer than asked: here the
    // pipe's reader stays open, and then the parent (ctest) goes on.
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    EXPECT_FALSE(waitForStarterToEnd(ReadyPipe{ends[1], 0}, 200ms));
    ::close(ends[0]);
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    ::close(ends[0]);
    EXPECT_FALSE(waitForStarterToEnd(ReadyPipe{ends[1], ::getppid()}, 200ms));
}

}  // namespace
}  // namespace corvana::update
