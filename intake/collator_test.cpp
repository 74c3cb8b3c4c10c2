#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <unistd.h>
#include <vector>

#include "intake/collator.h"
#include "intake/csv_table.h"
#include "reports/weekly/weekly_figures.h"
#include "test_support/read_file.h"

namespace corvana {
namespace {

// Mixed Han, Latin and digit model names, as the call lists carry them.
const std::vector<std::string> MODEL_NAMES = {
    "RQ6",    "rq6",    "RQ6 X", "新RQ6", "A10",    "A9",    "a9",     "Z1",
    "8系",    "10系",   "星舰7", "阿尔法S", "北极星", "长风 Pro", "银河L7", "重山",
    "安途",   "Éclair", "追风",  "001",   "1",      "#特别版", "驰骋2024", "驰骋2023",
};

std::vector<std::string> sortedBy(const Collator& collator) {
    std::vector<std::string> names = MODEL_NAMES;
    std::stable_sort(names.begin(), names.end(), [&](const std::string& a, const std::string& b) {
        return collator.compare(a, b) < 0;
    });
    return names;
}

TEST(ZhCnCollator, DigitsCompareOneByOne) {
    const auto collator = makeZhCnCollator();
    EXPECT_LT(collator->compare("A10", "A9"), 0);
    EXPECT_LT(collator->compare("a9", "A9"), 0);  // lower case first at equal letters
    EXPECT_EQ(collator->compare("RQ6", "RQ6"), 0);
    // Han characters by pinyin: an (安) before bei (北) before xing (星).
    EXPECT_LT(collator->compare("安途", "北极星"), 0);
    EXPECT_LT(collator->compare("北极星", "星舰7"), 0);
}

// The browser sorts with Intl.Collator('zh-CN'); the native build must give
// the same order. Node carries the same collation as the browser.
TEST(ZhCnCollator, AgreesWithIntlCollator) {
    if (std::system("node --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "node is not installed";

    const auto listFile = std::filesystem::temp_directory_path() /
                          ("corvana_collator_" + std::to_string(::getpid()) + ".json");
    {
        std::ofstream out(listFile, std::ios::binary);
        out << nlohmann::json(MODEL_NAMES).dump();
    }
    const std::string command =
        "node -e \"const fs=require('fs');"
        "const l=JSON.parse(fs.readFileSync(process.argv[1],'utf8'));"
        "l.sort(new Intl.Collator('zh-CN').compare);"
        "process.stdout.write(JSON.stringify(l))\" '" +
        listFile.string() + "'";
    std::string output;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
        ASSERT_EQ(::pclose(pipe), 0) << output;
    }
    std::filesystem::remove(listFile);

    const auto nodeOrder = nlohmann::json::parse(output).get<std::vector<std::string>>();
    EXPECT_EQ(sortedBy(*makeZhCnCollator()), nodeOrder);
}

TEST(FunctionCollator, CallsTheFunction) {
    const FunctionCollator reversed([](std::string_view a, std::string_view b) { return b.compare(a); });
    EXPECT_GT(reversed.compare("a", "b"), 0);
    EXPECT_EQ(reversed.compare("a", "a"), 0);
}

}  // namespace
}  // namespace corvana

namespace corvana {
namespace {

// The model names of a call list in the order of the native collator. The
// WebAssembly build, given the page's Intl.Collator('zh-CN'), must list the
// same names in the same order (workbench/wasm_reports.test.mjs reads the
// same expected file).
TEST(ZhCnCollator, ModelNamesOfAFixtureInExpectedOrder) {
    const std::string dir = std::string(CORVANA_SOURCE_DIR) + "/testdata/weekly/";
    const CsvTable table = parseCsv(test_support::readFile(dir + "model_names.csv"), "model_names.csv");
    const auto names = listModelNames(table, *makeZhCnCollator());
    std::ifstream expected(dir + "model_names_expected.json");
    ASSERT_TRUE(expected);
    EXPECT_EQ(names, nlohmann::json::parse(expected).get<std::vector<std::string>>());
}

}  // namespace
}  // namespace corvana
