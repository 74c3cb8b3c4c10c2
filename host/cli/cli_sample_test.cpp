#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "intake/dates.h"
#include "samples/sample_files.h"
#include "test_support/cli_run.h"
#include "test_support/read_file.h"

namespace corvana::cli {
namespace {

namespace fs = std::filesystem;

Date localToday() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return Date::fromCivil(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

class CliSample : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        root = fs::temp_directory_path() /
               ("corvana_cli_sample_" + std::to_string(getpid()) + "_" + std::string(info->name()));
        fs::remove_all(root);
    }
    void TearDown() override { fs::remove_all(root); }
    fs::path root;
};

// The folder is created, every file is written as the generator makes it for
// today, and each path is printed on a line of its own.
TEST_F(CliSample, WritesTodaysFilesIntoANewFolder) {
    const fs::path dir = root / "nested" / "samples";
    const Date before = localToday();
    const CliResult r = run({"sample", dir.string()});
    const Date after = localToday();
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "");

    const std::vector<SampleFile> expected = makeSampleFiles(before);
    const std::vector<SampleFile> expectedAfter = makeSampleFiles(after);  // the test ran over midnight
    std::string listing;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const fs::path path = dir / expected[i].fileName;
        listing += path.string() + "\n";
        const std::string bytes = test_support::readFile(path.string());
        EXPECT_TRUE(bytes == expected[i].bytes || bytes == expectedAfter[i].bytes) << path;
    }
    EXPECT_EQ(r.out, listing);
}

// An existing folder is written into and files of the same name are replaced.
TEST_F(CliSample, ReplacesFilesInAnExistingFolder) {
    fs::create_directories(root);
    const std::string name = makeSampleFiles(localToday()).at(0).fileName;
    { std::ofstream(root / name) << "old"; }
    { std::ofstream(root / "other.txt") << "kept"; }
    const CliResult r = run({"sample", root.string()});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(test_support::readFile((root / name).string()), "old");
    EXPECT_EQ(test_support::readFile((root / "other.txt").string()), "kept");
}

TEST_F(CliSample, Refusals) {
    fs::create_directories(root);
    { std::ofstream(root / "file") << "x"; }
    // A folder that cannot be made: the place is a file, or lies below one.
    for (const fs::path& dir : {root / "file", root / "file" / "below"}) {
        const CliResult r = run({"sample", dir.string()});
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "无法创建目录：" + dir.string() + "\n");
    }
    const CliResult missing = run({"sample"});
    EXPECT_NE(missing.code, 0);
    EXPECT_NE(missing.err.find("DIR"), std::string::npos) << missing.err;
}

}  // namespace
}  // namespace corvana::cli
