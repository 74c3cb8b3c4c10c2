// readCsvFiles when a thread's read throws something other than a refusal:
// the read ends with UserError naming the file, on whichever thread it was
// thrown, and corvana-report daily ends with the message and exit code 1.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "host/cli/parallel_read.h"
#include "intake/user_error.h"
#include "test_support/cli_run.h"

namespace corvana::cli {
namespace {

namespace fs = std::filesystem;

struct ThrowCase {
    const char* name;
    bool onHelper;  // thrown on a helper thread, else on the calling thread
    std::function<void()> raise;
    std::string message;  // before the path
};
void PrintTo(const ThrowCase& c, std::ostream* os) { *os << c.name; }

const std::string OUT_OF_MEMORY = "内存不足，无法读取文件：";
const std::string UNEXPECTED = "读取文件时发生意外错误：";

class ReadThrows : public ::testing::TestWithParam<ThrowCase> {};

// Exactly one read throws: the first on the kind of thread the case names.
// Every other read waits until that one is about to throw, so that each case
// throws on the thread it names whatever the timing, and the message can
// only name that file.
TEST_P(ReadThrows, EndsTheReadWithAMessageNamingTheFile) {
    const ThrowCase& c = GetParam();
    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<bool> throwing{false};
    std::mutex mutex;
    std::string thrownFor;
    const CsvFileReader read = [&](const std::string& path) {
        if ((std::this_thread::get_id() != caller) == c.onHelper) {
            bool first = false;
            if (throwing.compare_exchange_strong(first, true)) {
                {
                    const std::lock_guard lock(mutex);
                    thrownFor = path;
                }
                c.raise();
            }
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!throwing && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
        return parseCsv("编号\n1\n", path);
    };
    std::vector<std::string> paths;
    for (int i = 0; i < 8; ++i) paths.push_back("file" + std::to_string(i) + ".csv");
    try {
        (void)readCsvFiles(paths, read);
        FAIL() << "no failure reported";
    } catch (const UserError& e) {
        ASSERT_TRUE(throwing) << "the thread that was to throw read no file";
        EXPECT_EQ(e.what(), c.message + thrownFor);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadThrows,
    ::testing::Values(ThrowCase{"outOfMemoryOnAHelper", true, [] { throw std::bad_alloc(); }, OUT_OF_MEMORY},
                      ThrowCase{"outOfMemoryOnTheCallingThread", false, [] { throw std::bad_alloc(); }, OUT_OF_MEMORY},
                      ThrowCase{"standardErrorOnAHelper", true, [] { throw std::logic_error("bug"); }, UNEXPECTED},
                      ThrowCase{"anythingElseOnAHelper", true, [] { throw 42; }, UNEXPECTED}),
    [](const auto& info) { return std::string(info.param.name); });

// Runs corvana-report with room for 128 MB beyond what the
// process holds now, and exits with its exit code, its errors printed.
[[noreturn]] void runWithLittleMemory(const std::vector<std::string>& args) {
    long pages = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
        std::fclose(statm);
    }
    const rlim_t limit =
        static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) + (rlim_t{128} << 20);
    const rlimit memory{limit, limit};
    if (pages == 0 || ::setrlimit(RLIMIT_AS, &memory) != 0) std::exit(2);
    const CliResult r = run(args);
    std::fputs(r.err.c_str(), stderr);
    std::exit(r.code);
}

// The real thing: corvana-report daily with one file far larger than the
// memory it may have. The file cannot be mapped within the limit, so it is
// read into memory until that runs out, on one of the reading threads.
TEST(ReadOutOfMemory, DailyEndsWithTheMessageAndExitCodeOne) {
    const fs::path dir = fs::temp_directory_path() / ("corvana-read-oom-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path huge = dir / "huge.csv";
    {
        std::ofstream(huge, std::ios::binary) << "编号\n";
    }
    fs::resize_file(huge, std::uintmax_t{4} << 30);  // sparse: takes no room on disk
    const auto fixture = [](const char* name) { return std::string(CORVANA_SOURCE_DIR) + "/testdata/daily/" + name; };
    const std::vector<std::string> args = {
        "daily", "--roster", fixture("roster.csv"), "--delivery", fixture("delivery.csv"), "--after-sales",
        huge.string(), "--low-score", fixture("low_score.csv"), "--lfp", fixture("lfp.csv"), "--fault-repair",
        fixture("fault_repair.csv"), "--date", "2025-11-03", "-o", (dir / "out.html").string()};
    EXPECT_EXIT(runWithLittleMemory(args), ::testing::ExitedWithCode(1), OUT_OF_MEMORY + ".*huge\\.csv");
    fs::remove_all(dir);
}

}  // namespace
}  // namespace corvana::cli
