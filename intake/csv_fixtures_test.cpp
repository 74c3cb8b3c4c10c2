// Every CSV fixture of testdata/csv must read exactly as its expected dump in
// testdata/csv/expected says. The WebAssembly build is checked against the
// same dumps (workbench/wasm_fixtures.test.mjs), so both builds are proven to
// read every fixture alike.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "intake/decode.h"
#include "test_support/read_file.h"
#include "tools/dump_table.h"

namespace corvana {
namespace {

namespace fs = std::filesystem;

const fs::path FIXTURES = fs::path(CORVANA_SOURCE_DIR) / "testdata" / "csv";

std::vector<std::string> fixtureNames() {
    std::vector<std::string> names;
    if (!fs::is_directory(FIXTURES)) return names;
    for (const auto& entry : fs::directory_iterator(FIXTURES)) {
        if (entry.is_regular_file() && entry.path().extension() == ".csv") {
            names.push_back(entry.path().filename().string());
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

nlohmann::json expectedDump(const std::string& fixture) {
    const fs::path path = FIXTURES / "expected" / fs::path(fixture).replace_extension(".json");
    return nlohmann::json::parse(test_support::readFile(path));
}

nlohmann::json dumpOf(const std::string& fixture) {
    return dumpTable(test_support::readFile(FIXTURES / fixture), fixture);
}

class CsvFixtures : public ::testing::TestWithParam<std::string> {};

TEST_P(CsvFixtures, ReadsAsItsExpectedDump) {
    // Compared as indented text, so that a failure shows the differing lines.
    EXPECT_EQ(dumpOf(GetParam()).dump(2), expectedDump(GetParam()).dump(2));
}

INSTANTIATE_TEST_SUITE_P(All, CsvFixtures, ::testing::ValuesIn(fixtureNames()), [](const auto& info) {
    std::string name = fs::path(info.param).stem().string();
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    }
    return name;
});

TEST(CsvFixtureFolder, EveryExpectedDumpHasItsFixture) {
    ASSERT_FALSE(fixtureNames().empty()) << "no fixtures in " << FIXTURES;
    for (const auto& entry : fs::directory_iterator(FIXTURES / "expected")) {
        const fs::path csv = FIXTURES / entry.path().filename().replace_extension(".csv");
        EXPECT_TRUE(fs::exists(csv)) << entry.path() << " has no fixture";
    }
}

TEST(CsvFixtureRules, Gb18030WithItsMarkReadsAsUtf8WithBom) {
    nlohmann::json gb = dumpOf("gb18030_bom.csv");
    nlohmann::json utf8 = dumpOf("utf8_bom.csv");
    gb.erase("fileName");
    utf8.erase("fileName");
    EXPECT_EQ(gb.dump(2), utf8.dump(2));
    EXPECT_EQ(utf8["headers"][0], "订单编号");
}

TEST(CsvFixtureRules, OneInvalidByteMakesTheWholeFileGb18030) {
    const std::string bytes = test_support::readFile(FIXTURES / "utf8_one_invalid_byte.csv");
    ASSERT_FALSE(isStrictUtf8(bytes));
    // Not even the valid UTF-8 before the bad byte is kept as UTF-8.
    EXPECT_EQ(decodeCsvBytes(bytes), decodeGb18030(bytes));
    EXPECT_EQ(decodeCsvBytes(bytes).find("姓名"), std::string::npos);
}

}  // namespace
}  // namespace corvana
