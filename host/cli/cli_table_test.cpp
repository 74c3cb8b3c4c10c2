/*
 * Runs the table command on CSV fixtures and checks exit code, stdout and stderr for JSON output,
 * plain text and refusals. runTable puts the command's name before the given arguments, and
 * fixture builds the path of a test file.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "host/cli/cli.h"
#include "test_support/cli_run.h"

namespace corvana::cli {
namespace {

CliResult runTable(std::vector<std::string> args) {
    args.insert(args.begin(), "table");
    return run(std::move(args));
}

std::string fixture(const std::string& name) { return std::string(CORVANA_SOURCE_DIR) + "/testdata/csv/" + name; }

TEST(CliTable, JsonOfAGb18030File) {
    const CliResult r = runTable({fixture("gb18030_bom.csv"), "--json"});
    EXPECT_EQ(r.code, 0) << r.err;
    // The command fills a plain nlohmann::json, which sorts its keys, so fileName comes before
    // headers.
    EXPECT_EQ(r.out.rfind("{\"fileName\":\"gb18030_bom.csv\",\"headers\":[", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("\"rowCount\":"), std::string::npos);
}

TEST(CliTable, PlainText) {
    const CliResult r = runTable({fixture("header_only.csv")});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("文件：header_only.csv\n"), std::string::npos);
    // The header line is not counted as data, so a file with nothing else has 0 rows.
    EXPECT_NE(r.out.find("数据行数：0\n"), std::string::npos);
}

TEST(CliTable, Refusals) {
    // With --json the refusal goes to stdout and stderr stays empty; without it, the other way
    // round.
    const struct {
        std::vector<std::string> args;
        std::string out;
        std::string err;
    } cases[] = {
        {{fixture("empty.csv"), "--json"}, "{\"error\":\"CSV文件为空\"}\n", ""},
        {{fixture("empty.csv")}, "", "CSV文件为空\n"},
        {{fixture("no_such.csv"), "--json"}, "{\"error\":\"无法读取文件：" + fixture("no_such.csv") + "\"}\n", ""},
    };
    for (const auto& c : cases) {
        const CliResult r = runTable(c.args);
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
    }
}

}  // namespace
}  // namespace corvana::cli
