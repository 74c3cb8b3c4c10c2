/*
 * Runs the weekly command on CSV fixtures and checks what it prints and writes. deliveryArgs and
 * afterSalesArgs build complete command lines through weeklyArgs, and each test adds the options
 * it is about. The JSON tests compare figures, titles and dates, the parameterised refusal tests
 * go through both output forms, and the CliWeeklyDocument tests read the HTML file back from a
 * folder that lasts for one test.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "host/cli/cli.h"
#include "test_support/cli_run.h"
#include "test_support/read_file.h"

namespace corvana::cli {
namespace {

// CORVANA_SOURCE_DIR has to be an absolute path: DefaultFileNameFromTitle changes the working
// directory before the command opens its fixtures.
std::string fixture(const std::string& name) { return std::string(CORVANA_SOURCE_DIR) + "/testdata/weekly/" + name; }



std::vector<std::string> weeklyArgs(const std::string& kind, const std::string& stats, const std::string& details,
                                    std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {"weekly", "--kind", kind, "--stats", fixture(stats), "--details", fixture(details)};
    // The extras come after the required options, so a test can add --json, dates or a model
    // without repeating the rest.
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
}

std::vector<std::string> deliveryArgs(std::vector<std::string> extra = {}) {
    return weeklyArgs("delivery", "cli_delivery_stats.csv", "cli_delivery_details.csv", std::move(extra));
}

std::vector<std::string> afterSalesArgs(std::vector<std::string> extra = {}) {
    return weeklyArgs("afterSales", "cli_after_sales_stats.csv", "cli_after_sales_details.csv", std::move(extra));
}

// The whole report, field by field and in order, against a hand-checked file.
TEST(CliWeekly, JsonOfProposedWeek) {
    for (const auto& [args, expectedFile] :
         {std::pair{deliveryArgs({"--json"}), "cli_delivery_expected.json"},
          std::pair{afterSalesArgs({"--json"}), "cli_after_sales_expected.json"}}) {
        const CliResult r = run(args);
        EXPECT_EQ(r.code, 0) << r.err << r.out;
        // ordered_json keeps the keys in the order of the file, and dump writes them without
        // spaces. The comparison below therefore covers field order as well as values, while the
        // layout of the expected file is free.
        const auto expected = nlohmann::ordered_json::parse(test_support::readFile(fixture(expectedFile)));
        EXPECT_EQ(r.out, expected.dump() + "\n") << expectedFile;
        EXPECT_EQ(r.err, "");
    }
}

// One command line and the three report fields it should lead to. model is empty for after-sales
// reports, which have no model name.
struct JsonCase {
    const char* name;
    std::vector<std::string> args;
    std::string title;
    std::string startDate;
    std::string model;
};
// Names the case in test listings instead of dumping its bytes.
void PrintTo(const JsonCase& c, std::ostream* os) { *os << c.name; }

class CliWeeklyJson : public ::testing::TestWithParam<JsonCase> {};

TEST_P(CliWeeklyJson, Report) {
    const auto& c = GetParam();
    const CliResult r = run(c.args);
    ASSERT_EQ(r.code, 0) << r.err << r.out;
    const auto j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j["title"], c.title);
    EXPECT_EQ(j["startDate"], c.startDate);
    EXPECT_EQ(j["model"], c.model);
}

// The delivery fixtures propose 2025-06-02 to 2025-06-08, so giving just the start 2025/6/3 yields
// the title 6/3-6/8. That start date comes back as it was typed, not rewritten with dashes,
// whereas the model " QX5 " loses its outer spaces. After-sales titles also carry the year.
INSTANTIATE_TEST_SUITE_P(
    Cases, CliWeeklyJson,
    ::testing::Values(
        JsonCase{"oneDay", deliveryArgs({"--json", "--start", "2025-06-08", "--end", "2025-06-08"}), "6/8-6/8回访简报",
                 "2025-06-08", "RQ6"},
        JsonCase{"startGivenEndProposed", deliveryArgs({"--json", "--start", "2025/6/3"}), "6/3-6/8回访简报",
                 "2025/6/3", "RQ6"},
        JsonCase{"modelGiven", deliveryArgs({"--json", "--model", " QX5 "}), "6/2-6/8回访简报", "2025-06-02", "QX5"},
        JsonCase{"afterSalesOneDay", afterSalesArgs({"--json", "--start", "2025-06-08", "--end", "2025-06-08"}),
                 "2025-6/8-2025-6/8回访简报", "2025-06-08", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The arguments are given without --json, since the test adds it for one of its two runs.
struct RefusalCase {
    const char* name;
    std::vector<std::string> args;
    std::string message;
};
// Names the case in test listings instead of dumping its bytes.
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class CliWeeklyRefusal : public ::testing::TestWithParam<RefusalCase> {};

// With --json the refusal is a JSON object on stdout; without it, the bare
// message on stderr. Both exit with 1.
TEST_P(CliWeeklyRefusal, RefusesWithMessage) {
    const auto& c = GetParam();
    std::vector<std::string> withJson = c.args;
    withJson.push_back("--json");
    const CliResult json = run(withJson);
    EXPECT_EQ(json.code, 1);
    // A list holding one pair with a string key becomes an object, {"error": message}, which is
    // the form the command prints.
    const nlohmann::json error = {{"error", c.message}};
    EXPECT_EQ(json.out, error.dump() + "\n");

    const CliResult plain = run(c.args);
    EXPECT_EQ(plain.code, 1);
    EXPECT_EQ(plain.out, "");
    EXPECT_EQ(plain.err, c.message + "\n");
}

// The first case has two mistakes, an end before its start and an empty model; the date message
// shows that dates are checked first. With nothingToPropose no dates are given and the statistics
// offer none, so it ends in the same message. The slot cases put a table of the wrong kind in one
// place and pin the exact list of missing columns where the message has one.
INSTANTIATE_TEST_SUITE_P(
    Cases, CliWeeklyRefusal,
    ::testing::Values(
        RefusalCase{"endBeforeStartBeforeEmptyModel",
                    deliveryArgs({"--start", "2025-06-08", "--end", "2025-06-07", "--model", ""}),
                    "请选择正确的开始和结束日期"},
        RefusalCase{"unreadableStart", afterSalesArgs({"--start", "六月"}), "请选择正确的开始和结束日期"},
        RefusalCase{"emptyModel", deliveryArgs({"--model", "\xE3\x80\x80"}), "请输入车型名称，例如 RQ6"},
        RefusalCase{"nothingToPropose",
                    weeklyArgs("delivery", "cli_stats_no_calls.csv", "cli_delivery_details.csv"),
                    "请选择正确的开始和结束日期"},
        RefusalCase{"callListInStatsSlot",
                    weeklyArgs("delivery", "cli_delivery_details.csv", "cli_delivery_details.csv"),
                    "这里需要上传数据统计CSV"},
        RefusalCase{"statsInDeliveryCallListSlot",
                    weeklyArgs("delivery", "cli_delivery_stats.csv", "cli_delivery_stats.csv"),
                    "这里需要上传回访清单CSV"},
        RefusalCase{"statsInAfterSalesCallListSlot",
                    weeklyArgs("afterSales", "cli_after_sales_stats.csv", "cli_after_sales_stats.csv"),
                    "无法识别售后回访清单，缺少：服务中心代码、服务订单号、车辆唯一识别代码、Q1用户整体服务打分、"
                    "Q9备注/用户其他的意见和建议、问题标签、客服工单号(新建）、门店简称映射、大区总映射、FMC映射、"
                    "实际回访日期"},
        RefusalCase{"afterSalesCallListInStatsSlot",
                    weeklyArgs("afterSales", "cli_after_sales_details.csv", "cli_after_sales_details.csv"),
                    "无法识别文件。统计表缺少：日期、外呼量、外呼接通量；回访清单缺少：订单编号、交付时间、车型、VIN、"
                    "交付门店编码、实际回访时间、首呼时间、最终成功回访时间、Q2用户整体服务打分、Q12备注/其他建议意见、"
                    "用户问题分类、门店名称映射"},
        RefusalCase{"missingFile", weeklyArgs("delivery", "no_such_file.csv", "cli_delivery_details.csv"),
                    "无法读取文件：" + fixture("no_such_file.csv")}),
    [](const auto& info) { return std::string(info.param.name); });

class CliWeeklyDocument : public ::testing::Test {
protected:
    void SetUp() override {
        // The test's name is part of the folder's name, so the tests of this fixture do not share
        // one.
        dir_ = std::filesystem::temp_directory_path() /
               ("corvana_weekly_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::filesystem::path dir_;
};

// Counts matches that do not overlap, since the search goes on behind each one: "aa" is found
// twice in "aaaa". The needle must not be empty, or the position would never move on and the loop
// would not end.
int count(const std::string& s, std::string_view needle) {
    int n = 0;
    for (auto p = s.find(needle); p != std::string::npos; p = s.find(needle, p + needle.size())) ++n;
    return n;
}

// Both kinds write the export document with their charts as inline PNG data.
TEST_F(CliWeeklyDocument, WritesDocumentWithCharts) {
    struct Case {
        std::vector<std::string> args;
        int images;
        const char* title;
    };
    // The delivery document has two charts and the after-sales one has a single chart.
    const Case cases[] = {
        {deliveryArgs(), 2, "回访简报"},
        {afterSalesArgs(), 1, "回访简报"},
    };
    for (const auto& c : cases) {
        // Both cases write to the same path, so the second run has to replace the first document;
        // its count of one image would not hold if the two earlier ones were still there.
        const std::string path = (dir_ / "out.html").string();
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"-o", path});
        const CliResult r = run(args);
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.out, path + "\n");
        const std::string html = test_support::readFile(path);
        EXPECT_EQ(html.rfind("<!doctype html><html><head><meta charset=\"utf-8\"><title>", 0), 0u);
        EXPECT_NE(html.find(c.title), std::string::npos);
        // The needle reaches into the image data itself, so an image tag with an empty source
        // would not be counted.
        EXPECT_EQ(count(html, "<img src=\"data:image/png;base64,iVBORw0KGgo"), c.images);
        // No image may be loaded over the network; the document has to show its charts on its own.
        EXPECT_EQ(html.find("src=\"http"), std::string::npos);
        EXPECT_NE(html.find("<article class=\"feishu-report\">"), std::string::npos);
        // The closing tags are 10, 7 and 7 characters long, 24 together, so nothing may follow
        // them, not even a line break.
        EXPECT_EQ(html.substr(html.size() - 24), "</article></body></html>");
    }
}

// Without -o the file is named after the report title, "/" becoming "-".
TEST_F(CliWeeklyDocument, DefaultFileNameFromTitle) {
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    const CliResult r = run(deliveryArgs({"--start", "2025-06-02", "--end", "2025-06-08"}));
    // Goes back before the first assertion: a failing ASSERT leaves the test at once, and later
    // tests would then start in a folder that TearDown has deleted.
    std::filesystem::current_path(previous);
    ASSERT_EQ(r.code, 0) << r.err;
    // The title 6/2-6/8回访简报 holds slashes, which a path would take as folder separators. The name
    // is printed without a folder, relative to the working directory.
    EXPECT_EQ(r.out, "6-2-6-8回访简报.html\n");
    EXPECT_TRUE(std::filesystem::exists(dir_ / "6-2-6-8回访简报.html"));
}

TEST(CliWeekly, UnknownKindIsAUsageError) {
    // "monthly" is not among the two values --kind accepts, so parsing fails and the callback that
    // would build a report does not run. The exit code is the parser's own, hence the check for
    // anything but 0.
    const CliResult r = run(weeklyArgs("monthly", "cli_delivery_stats.csv", "cli_delivery_details.csv", {"--json"}));
    EXPECT_NE(r.code, 0);
    EXPECT_EQ(r.out.find("\"kind\""), std::string::npos);
}

}  // namespace
}  // namespace corvana::cli

namespace corvana::cli {
namespace {

// Arguments are outside input: invalid UTF-8 in them must not bring the
// command down while it writes JSON.
TEST(CliWeekly, InvalidUtf8InArgumentsIsReplaced) {
    // The last byte of the model is not valid UTF-8, and a strict JSON writer would throw on it.
    // The command has to finish with 0, keep the RQ and put a replacement in place of the bad
    // byte.
    const CliResult r = run(deliveryArgs({"--json", "--model", "RQ\xff"}));
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("\"model\":\"RQ\xEF\xBF\xBD\""), std::string::npos);
}

}  // namespace
}  // namespace corvana::cli
