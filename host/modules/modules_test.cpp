// corvana-report started as a process: which shared libraries each command
// loads, and what it says when a module is missing or damaged. The program is
// corvana-report-fixture-page, built like corvana-report but for its page.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "test_support/read_file.h"

namespace corvana::cli {
namespace {

namespace fs = std::filesystem;

const fs::path PROGRAM = CORVANA_FIXTURE_PAGE_REPORT;

std::string testdata(const std::string& name) { return std::string(CORVANA_SOURCE_DIR) + "/testdata/" + name; }

struct ProgramResult {
    int code;
    std::string out;
    std::string err;
};

class ModulesTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("corvana_modules_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Runs the program with the arguments (and the environment assignments
    // before it), its output and errors caught in files of the test's folder.
    ProgramResult runProgram(const fs::path& program, const std::vector<std::string>& args,
                             const std::string& environment = "") const {
        std::string command = environment + " '" + program.string() + "'";
        for (const std::string& arg : args) command += " '" + arg + "'";
        const fs::path out = dir_ / "stdout", err = dir_ / "stderr";
        command += " >'" + out.string() + "' 2>'" + err.string() + "'";
        const int status = std::system(command.c_str());
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, test_support::readFile(out), test_support::readFile(err)};
    }

    // The program copied alone into the test's folder, without its modules.
    fs::path programAlone() const {
        const fs::path copy = dir_ / PROGRAM.filename();
        fs::copy_file(PROGRAM, copy);
        return copy;
    }

    std::string path(const std::string& name) const { return (dir_ / name).string(); }

    fs::path dir_;
};

std::vector<std::string> dailyArgs(std::vector<std::string> extra) {
    std::vector<std::string> args = {"daily", "--date", "2025-11-03"};
    for (const auto& [option, file] : {std::pair{"--roster", "roster.csv"}, {"--delivery", "delivery.csv"},
                                       {"--after-sales", "after_sales.csv"}, {"--low-score", "low_score.csv"},
                                       {"--lfp", "lfp.csv"}, {"--fault-repair", "fault_repair.csv"}}) {
        args.insert(args.end(), {option, testdata("daily/") + file});
    }
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
}

std::vector<std::string> weeklyArgs(std::vector<std::string> extra) {
    std::vector<std::string> args = {"weekly", "--kind", "delivery", "--stats",
                                     testdata("weekly/cli_delivery_stats.csv"), "--details",
                                     testdata("weekly/cli_delivery_details.csv")};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
}

// The file names of the shared objects the dynamic loader loaded, as its
// LD_DEBUG=files trace lists them ("file=libc.so.6 [0];  needed by ...").
std::set<std::string> loadedFiles(const std::string& trace) {
    static const std::regex FILE_LINE(R"(file=(\S+) \[)");
    std::set<std::string> files;
    for (std::sregex_iterator it(trace.begin(), trace.end(), FILE_LINE), end; it != end; ++it) {
        files.insert(fs::path((*it)[1].str()).filename().string());
    }
    return files;
}

// What corvana-report needs for every command: the C and C++ run-time
// libraries, ICU (the zh-CN collator) and simdjson (the UTF-8 check).
bool isBaseLibrary(const std::string& file) {
    static const std::regex BASE(R"((libc|libm|libgcc_s|libstdc\+\+|libsimdjson|libicu(uc|i18n|data))\.so(\.\d+)*)");
    return std::regex_match(file, BASE);
}

// The commands without charts or server load nothing but the base
// libraries; weekly loads the chart module when it draws.
TEST_F(ModulesTest, CommandsLoadOnlyTheLibrariesTheyUse) {
    const struct {
        const char* name;
        std::vector<std::string> args;
        const char* module;  // loaded besides the base libraries; nullptr: nothing else
    } cases[] = {
        {"help", {"--help"}, nullptr},
        {"table", {"table", testdata("daily/roster.csv")}, nullptr},
        {"daily", dailyArgs({"-o", path("daily.html")}), nullptr},
        {"weekly figures", weeklyArgs({"--json"}), nullptr},
        {"weekly document", weeklyArgs({"-o", path("weekly.html")}), CORVANA_CHART_MODULE_FILE},
    };
    for (const auto& c : cases) {
        const ProgramResult r = runProgram(PROGRAM, c.args, "LD_DEBUG=files");
        EXPECT_EQ(r.code, 0) << c.name << ": " << r.err.substr(r.err.size() - std::min<std::size_t>(r.err.size(), 500));
        const std::set<std::string> loaded = loadedFiles(r.err);
        ASSERT_FALSE(loaded.empty()) << c.name << ": the loader's trace is missing";
        if (c.module == nullptr) {
            for (const std::string& file : loaded) EXPECT_TRUE(isBaseLibrary(file)) << c.name << " loads " << file;
        } else {
            EXPECT_TRUE(loaded.count(c.module)) << c.name;
        }
    }
}

// Without its modules the program still writes the daily report and the
// weekly figures; drawing the charts and serving the page refuse, naming
// the module and the loader's reason.
TEST_F(ModulesTest, MissingModuleIsRefusedWithItsName) {
    const fs::path program = programAlone();
    const ProgramResult daily = runProgram(program, dailyArgs({"-o", path("daily.html")}));
    EXPECT_EQ(daily.code, 0) << daily.err;
    EXPECT_EQ(daily.out, path("daily.html") + "\n");

    const ProgramResult figures = runProgram(program, weeklyArgs({"--json"}));
    EXPECT_EQ(figures.code, 0) << figures.err;

    const struct {
        std::vector<std::string> args;
        std::string module;
        std::string message;
    } refusals[] = {
        {weeklyArgs({"-o", path("weekly.html")}), CORVANA_CHART_MODULE_FILE,
         "无法加载图表模块（" CORVANA_CHART_MODULE_FILE "，应与程序在同一目录）："},
        {{"serve", "--port", "0"}, CORVANA_PAGE_SERVER_MODULE_FILE,
         "无法加载页面服务模块（" CORVANA_PAGE_SERVER_MODULE_FILE "，应与程序在同一目录）："},
    };
    for (const auto& c : refusals) {
        const ProgramResult r = runProgram(program, c.args);
        EXPECT_EQ(r.code, 1) << c.module;
        EXPECT_EQ(r.out, "") << c.module;
        EXPECT_EQ(r.err.rfind(c.message, 0), 0u) << r.err;
        EXPECT_NE(r.err.find(path(c.module) + ": cannot open shared object file"), std::string::npos) << r.err;
    }
    EXPECT_FALSE(fs::exists(path("weekly.html")));
}

TEST_F(ModulesTest, DamagedModuleIsRefused) {
    const fs::path program = programAlone();
    std::ofstream(path(CORVANA_CHART_MODULE_FILE)) << "not a shared object\n";
    const ProgramResult r = runProgram(program, weeklyArgs({"-o", path("weekly.html")}));
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err.rfind("无法加载图表模块（" CORVANA_CHART_MODULE_FILE "，应与程序在同一目录）：", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(path(CORVANA_CHART_MODULE_FILE)), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(path("weekly.html")));
}

}  // namespace
}  // namespace corvana::cli
