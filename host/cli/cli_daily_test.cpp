/*
 * Runs the daily command over fixture files and compares its exit code, its two output streams and
 * the files it leaves with figures and messages written out here. dailyArgs builds a complete
 * command line, which a test changes by adding options or by putting another file in a slot. Tests
 * that write documents do so in a folder made anew for each test. The JSON and the document are
 * checked against the same hand-counted figures, and refusals are run once in each output form.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>
#include <unistd.h>

#include "host/cli/cli.h"
#include "test_support/cli_run.h"
#include "test_support/read_file.h"

namespace corvana::cli {
namespace {

namespace fs = std::filesystem;

std::string fixture(const std::string& name) { return std::string(CORVANA_SOURCE_DIR) + "/testdata/daily/" + name; }


// The daily command over the fixture files, each slot overridable.
std::vector<std::string> dailyArgs(const std::string& date, std::vector<std::string> extra = {},
                                   const std::string& roster = fixture("roster.csv"),
                                   const std::string& delivery = fixture("delivery.csv")) {
    // Flags and values alternate after the subcommand, the layout withFile relies on. Extra
    // options go at the end, so they never come between a flag and its value.
    std::vector<std::string> args = {"daily",
                                     "--roster", roster,
                                     "--delivery", delivery,
                                     "--after-sales", fixture("after_sales.csv"),
                                     "--low-score", fixture("low_score.csv"),
                                     "--lfp", fixture("lfp.csv"),
                                     "--fault-repair", fixture("fault_repair.csv"),
                                     "--date", date};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
}

// The arguments with another file in one slot.
std::vector<std::string> withFile(std::vector<std::string> args, const std::string& slot, const std::string& file) {
    // The value to replace stands right after its flag: for "--fault-repair" the next element
    // becomes the new file. A flag that is not in the list leaves the arguments unchanged. The
    // list is taken by value, so the caller's copy stays as it was.
    const auto it = std::find(args.begin(), args.end(), slot);
    if (it != args.end()) *(it + 1) = file;
    return args;
}

// A fresh, empty folder of the test's own.
class CliDaily : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The test name and the process id keep tests that run at the same time in different
        // processes out of each other's folders.
        dir_ = fs::temp_directory_path() /
               (std::string("corvana-cli-daily-") + info->name() + "-" + std::to_string(::getpid()));
        // Clears what an earlier run with the same process id may have left, since a test below
        // counts the entries of the folder.
        fs::remove_all(dir_);
        // The name of a parameterised test contains a slash, as in
        // "PrintsTheMessageAndExitsWithOne/emptyDate", so the path can be two levels deep and the
        // parent has to be made too.
        fs::create_directories(dir_);
    }
    void TearDown() override {
        // With an error code remove_all reports a failure there instead of throwing, so a cleanup
        // that fails does not fail the test.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    fs::path dir_;
};

// Figures of the fixtures, counted by hand. Report date 3 November 2025: the
// month to date runs from 8 October. 张伟, 李娜 and 赵磊 are on shift; 王芳
// is off. 钱七 called for delivery but is not on the roster.
const char* const EXPECTED_JSON = R"({
  "attendance": {"date": "2025-11-03", "dateHeader": "11月3日", "found": true,
                 "names": ["张伟", "李娜", "赵磊"], "count": 3},
  "rosterNames": ["张伟", "李娜", "王芳", "赵磊"],
  "lines": [
    {"label": "交付", "date": "2025-11-03", "mtdStartDate": "2025-10-08", "mtdEndDate": "2025-11-03",
     "daily": {"outbound": 6, "connected": 3, "connectionRate": 50},
     "mtd": {"outbound": 8, "connected": 4, "connectionRate": 50},
     "people": [{"name": "张伟", "outbound": 3, "connected": 2, "connectionRate": 67},
                {"name": "李娜", "outbound": 2, "connected": 1, "connectionRate": 50},
                {"name": "王芳", "outbound": 0, "connected": 0, "connectionRate": 0},
                {"name": "赵磊", "outbound": 0, "connected": 0, "connectionRate": 0}]},
    {"label": "售后", "date": "2025-11-03", "mtdStartDate": "2025-10-08", "mtdEndDate": "2025-11-03",
     "daily": {"outbound": 5, "connected": 3, "connectionRate": 60},
     "mtd": {"outbound": 6, "connected": 3, "connectionRate": 50},
     "people": [{"name": "张伟", "outbound": 1, "connected": 1, "connectionRate": 100},
                {"name": "李娜", "outbound": 4, "connected": 1, "connectionRate": 25},
                {"name": "王芳", "outbound": 0, "connected": 0, "connectionRate": 0},
                {"name": "赵磊", "outbound": 0, "connected": 1, "connectionRate": 0}]},
    {"label": "随手评低分", "date": "2025-11-03", "mtdStartDate": "2025-10-08", "mtdEndDate": "2025-11-03",
     "daily": {"outbound": 3, "connected": 1, "connectionRate": 33},
     "mtd": {"outbound": 4, "connected": 2, "connectionRate": 50},
     "people": [{"name": "张伟", "outbound": 0, "connected": 0, "connectionRate": 0},
                {"name": "李娜", "outbound": 0, "connected": 0, "connectionRate": 0},
                {"name": "王芳", "outbound": 0, "connected": 0, "connectionRate": 0},
                {"name": "赵磊", "outbound": 3, "connected": 1, "connectionRate": 33}]},
    {"label": "LFP电池专项回收", "date": "2025-11-03", "mtdStartDate": "2025-10-08", "mtdEndDate": "2025-11-03",
     "daily": {"outbound": 1, "connected": 1, "connectionRate": 100},
     "mtd": {"outbound": 1, "connected": 1, "connectionRate": 100},
     "people": [{"name": "张伟", "outbound": 1, "connected": 1, "connectionRate": 100},
                {"name": "李娜", "outbound": 0, "connected": 0, "connectionRate": 0},
                {"name": "王芳", "outbound": 0, "connected": 0, "connectionRate": 0},
                {"name": "赵磊", "outbound": 0, "connected": 0, "connectionRate": 0}]},
    {"label": "故障维修", "date": "2025-11-03", "mtdStartDate": "2025-10-08", "mtdEndDate": "2025-11-03",
     "daily": {"outbound": 0, "connected": 0, "connectionRate": 0},
     "mtd": {"outbound": 1, "connected": 1, "connectionRate": 100},
     "people": [{"name": "张伟", "outbound": 0, "connected": 0, "connectionRate": 0},
                {"name": "李娜", "outbound": 0, "connected": 0, "connectionRate": 0},
                {"name": "王芳", "outbound": 0, "connected": 0, "connectionRate": 0},
                {"name": "赵磊", "outbound": 0, "connected": 0, "connectionRate": 0}]}
  ],
  "dayTotal": {"outbound": 15, "connected": 8, "connectionRate": 53},
  "mtdTotal": {"outbound": 20, "connected": 11, "connectionRate": 55},
  "dayAverage": {"outbound": 5, "connected": 3, "connectionRate": 53},
  "mtdAverage": {"outbound": 5, "connected": 3, "connectionRate": 55}
})";

// The expected totals add up the five lines: 6+5+3+1+0 = 15 calls and 3+3+1+1+0 = 8 connected, a
// rate of 53. The day average divides by the 3 people on shift, giving 5 and 2.67, rounded to 3;
// its rate stays the total's 53, not 3 of 5. The month average matches the 4 roster names: 20/4 =
// 5 and 11/4 = 2.75, rounded to 3. A person with no outbound calls has rate 0 even with a
// connected one.
TEST_F(CliDaily, JsonCarriesEveryFigure) {
    const CliResult r = run(dailyArgs("2025-11-03", {"--json"}));
    // Both streams are shown on failure because with --json a refusal goes to the output stream,
    // not the error stream.
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    // Comparing parsed values ignores spacing and the order of keys, so the order needs the
    // separate checks on the raw text below.
    EXPECT_EQ(nlohmann::json::parse(r.out), nlohmann::json::parse(EXPECTED_JSON));
    // Fields stand in the documented order.
    EXPECT_EQ(r.out.rfind("{\"attendance\":{\"date\":\"2025-11-03\",\"dateHeader\":", 0), 0u);
    EXPECT_LT(r.out.find("\"rosterNames\""), r.out.find("\"lines\""));
    EXPECT_LT(r.out.find("\"mtdTotal\""), r.out.find("\"dayAverage\""));
}

TEST_F(CliDaily, WritesTheDocumentToTheGivenPath) {
    const fs::path target = dir_ / "日报.html";
    const CliResult r = run(dailyArgs("2025-11-03", {"-o", target.string()}));
    // Stops here on failure, as the checks below need the document that a successful run has
    // written.
    ASSERT_EQ(r.code, 0) << r.err;
    // With a document written, the command prints its path and nothing else, so a script can take
    // the line as it is.
    EXPECT_EQ(r.out, target.string() + "\n");
    const std::string doc = test_support::readFile(target);
    EXPECT_EQ(doc.rfind("<!doctype html><html><head><meta charset=\"utf-8\"><title>2025/11/3</title><style>\n", 0), 0u);
    EXPECT_NE(doc.find("</style></head><body><article class=\"feishu-report daily-report\" "
                       "data-copy-revision=\"daily-copy-v2\"><div class=\"report-title\"><strong>2025/11/3</strong>"),
              std::string::npos);
    // The closing text is 24 characters long, so this compares the very end of the document and
    // would notice one that was cut short.
    EXPECT_EQ(doc.substr(doc.size() - 24), "</article></body></html>");
    // Person rows hold a pair of calls and connected calls for each of the five lines, then their
    // sums: 3+1+0+1+0 = 5 and 2+1+0+1+0 = 4 in the first. The four people's calls come to 5+6+0+3
    // = 14, one less than the 15 in the total row, which also counts the caller who is not on the
    // roster.
    for (const char* row : {
             "<tr class=\"daily-summary\"><td>当日在班人数：</td><td>3</td><td>当班人名：</td><td>张伟、李娜、赵磊</td></tr>",
             "<tr class=\"daily-highlight\"><td>合计</td><td>15</td><td>8</td><td>53%</td></tr>",
             "<tr class=\"daily-soft\"><td>人均</td><td>5</td><td>3</td><td>53%</td></tr>",
             "<tr><td>张伟</td><td>3</td><td>2</td><td>1</td><td>1</td><td>0</td><td>0</td><td>1</td><td>1</td>"
             "<td>0</td><td>0</td><td>5</td><td>4</td></tr>",
             "<tr><td>赵磊</td><td>0</td><td>0</td><td>0</td><td>1</td><td>3</td><td>1</td><td>0</td><td>0</td>"
             "<td>0</td><td>0</td><td>3</td><td>2</td></tr>",
             // 钱七's delivery call counts in the line's total only.
             "<tr class=\"daily-highlight\"><td>总计</td><td>6</td><td>3</td><td>5</td><td>3</td><td>3</td><td>1</td>"
             "<td>1</td><td>1</td><td>0</td><td>0</td><td>15</td><td>8</td></tr>",
             "<tr class=\"daily-highlight\"><td>合计</td><td>20</td><td>11</td><td>55%</td></tr>",
             "<tr class=\"daily-soft\"><td>人均</td><td>5</td><td>3</td><td>55%</td></tr>"}) {
        EXPECT_NE(doc.find(row), std::string::npos) << row;
    }
    // The caller missing from the roster adds to the totals, yet the name must not appear anywhere
    // in the document.
    EXPECT_EQ(doc.find("钱七"), std::string::npos);
}

TEST_F(CliDaily, NamesTheDocumentAfterTheTitleInTheCurrentFolder) {
    const fs::path previous = fs::current_path();
    // The current folder belongs to the whole process, so it is put back right after the run and
    // before the assertion, which would leave the test early on failure.
    fs::current_path(dir_);
    const CliResult r = run(dailyArgs("2025-11-03"));
    fs::current_path(previous);
    ASSERT_EQ(r.code, 0) << r.err;
    // The title 2025/11/3 becomes 2025-11-3 in the file name, since slashes would separate
    // folders. The printed path is relative, without the folder.
    EXPECT_EQ(r.out, "2025-11-3.html\n");
    EXPECT_TRUE(fs::exists(dir_ / "2025-11-3.html"));
    // Exactly one entry: the command leaves no temporary or second file beside the document.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

// One command line that must be refused, without an output form, and the message expected in both
// forms. The name also becomes part of the test's name, so it has to be unique and made of
// letters, digits or underscores.
struct RefusalCase {
    const char* name;
    std::vector<std::string> args;
    std::string message;
};
// Names the case in test listings instead of dumping its bytes.
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

// CliDaily is already a test class, so only the parameter interface is added; TestWithParam would
// bring in a second Test base.
class CliDailyRefusals : public CliDaily, public ::testing::WithParamInterface<RefusalCase> {};

// Runs the same arguments twice, for a document and for JSON: the message must be the same, but it
// goes to the error stream in the first case and to the output stream in the second. The exit code
// is 1 in both.
TEST_P(CliDailyRefusals, PrintsTheMessageAndExitsWithOne) {
    const auto& c = GetParam();
    const fs::path target = dir_ / "out.html";
    {
        auto args = c.args;
        // A given path makes it possible to check that a refusal leaves no document behind.
        args.insert(args.end(), {"-o", target.string()});
        const CliResult r = run(args);
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.err, c.message + "\n");
        EXPECT_EQ(r.out, "");
        EXPECT_FALSE(fs::exists(target));
    }
    {
        auto args = c.args;
        args.push_back("--json");
        const CliResult r = run(args);
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(nlohmann::json::parse(r.out), (nlohmann::json{{"error", c.message}}));
    }
}

// The cases cover a wrong file in a slot, a date that cannot be read, a file that does not exist,
// and which refusal wins when two apply. In the last one the delivery slot holds a roster and the
// fault repair file is missing: the delivery refusal is reported because its slot comes first,
// although the other file cannot even be read. An empty --date counts as given to the parser, so
// it is refused by the report, with exit code 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, CliDailyRefusals,
    ::testing::Values(
        RefusalCase{"callListInRosterSlot", dailyArgs("2025-11-03", {}, fixture("delivery.csv")),
                    "这里需要上传包含姓名和日期列的班表CSV"},
        RefusalCase{"rosterInDeliverySlot",
                    dailyArgs("2025-11-03", {}, fixture("roster.csv"), fixture("roster.csv")),
                    "无法识别交付日报数据源，缺少：回访人、最终成功回访时间、1呼时间、1呼接通情况、2呼时间、"
                    "2呼接通情况、3呼时间、3呼接通情况"},
        RefusalCase{"unreadableDate", dailyArgs("11/03/2025"), "请选择正确的日报日期"},
        RefusalCase{"emptyDate", dailyArgs(""), "请选择正确的日报日期"},
        RefusalCase{"missingFile", dailyArgs("2025-11-03", {}, fixture("no_such_roster.csv")),
                    "无法读取文件：" + fixture("no_such_roster.csv")},
        // The files are read at once; the refusal of the earliest slot is the one reported.
        RefusalCase{"earliestSlotFirst",
                    dailyArgs("2025-11-03", {}, fixture("no_such_roster.csv"), fixture("roster.csv")),
                    "无法读取文件：" + fixture("no_such_roster.csv")},
        RefusalCase{"checkBeforeLaterUnreadableFile",
                    withFile(dailyArgs("2025-11-03", {}, fixture("roster.csv"), fixture("roster.csv")),
                             "--fault-repair", fixture("no_such_list.csv")),
                    "无法识别交付日报数据源，缺少：回访人、最终成功回访时间、1呼时间、1呼接通情况、2呼时间、"
                    "2呼接通情况、3呼时间、3呼接通情况"}),
    [](const auto& info) { return std::string(info.param.name); });

// The date is valid, but the roster has no column for it, so there is no preview and runDaily
// throws before anything is saved. The next test runs the same date with --json, which does not
// ask for a preview.
TEST_F(CliDaily, DateMissingFromTheRosterRefusesTheDocument) {
    const fs::path target = dir_ / "out.html";
    const CliResult r = run(dailyArgs("2025-11-05", {"-o", target.string()}));
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "班表中未找到11月5日\n");
    EXPECT_FALSE(fs::exists(target));
}

TEST_F(CliDaily, DateMissingFromTheRosterStillGivesJson) {
    const CliResult r = run(dailyArgs("2025-11-05", {"--json"}));
    ASSERT_EQ(r.code, 0) << r.out;
    const auto j = nlohmann::json::parse(r.out);
    // A missing date still gives a complete attendance object, with found false, an empty list and
    // count 0, rather than null or absent fields.
    EXPECT_EQ(j["attendance"], (nlohmann::json{{"date", "2025-11-05"},
                                               {"dateHeader", "11月5日"},
                                               {"found", false},
                                               {"names", nlohmann::json::array()},
                                               {"count", 0}}));
    EXPECT_EQ(j["lines"].size(), 5u);
    EXPECT_EQ(j["lines"][0]["date"], "2025-11-05");
    // Nobody on shift: the day average is 0 and 0 with the day total's rate.
    EXPECT_EQ(j["dayAverage"], (nlohmann::json{{"outbound", 0}, {"connected", 0}, {"connectionRate", 0}}));
    // The month total does not depend on who is on shift: it has one call and one connected call
    // more than for 3 November, and 12 of 21 is 57.1, rounded to 57.
    EXPECT_EQ(j["mtdTotal"], (nlohmann::json{{"outbound", 21}, {"connected", 12}, {"connectionRate", 57}}));
}

}  // namespace
}  // namespace corvana::cli
