/*
 * Checks the quoting of single fields, then a whole line by reading it back through parseCsv.
 */
#include "output/csv_writer.h"

#include <gtest/gtest.h>

#include "intake/csv_table.h"

namespace corvana {
namespace {

TEST(CsvWriter, QuotesOnlyWhatMustBeQuoted) {
    const struct {
        std::string text;
        std::string field;
    } cases[] = {
        {"", ""},
        {"接通并成功回访", "接通并成功回访"},
        {" a;b\t", " a;b\t"},
        {"未接通,再约", "\"未接通,再约\""},
        {"他说\"很好\"", "\"他说\"\"很好\"\"\""},
        {"第一行\r\n第二行", "\"第一行\r\n第二行\""},
        {"a\rb", "\"a\rb\""},
        {"a\nb", "\"a\nb\""},
    };
    for (const auto& c : cases) EXPECT_EQ(quoteCsvField(c.text), c.field) << c.text;
}

// What is written reads back as the same cells.
TEST(CsvWriter, LineReadsBackAsTheSameCells) {
    const std::vector<std::string> cells = {"姓名", "备注, 含逗号", "说\"好\"", "两\n行", ""};
    // The header line names five columns for the five cells. One cell holds a quoted line feed,
    // which must not split the record, so the table still has a single row.
    const CsvTable table = parseCsv("a,b,c,d,e\r\n" + csvLine(cells) + "\r\n", "t.csv");
    ASSERT_EQ(table.rowCount(), 1u);
    for (std::size_t i = 0; i < cells.size(); ++i) EXPECT_EQ(table.cell(0, static_cast<int>(i)), cells[i]);
    EXPECT_EQ(csvLine({}), "");
    // An empty cell between two others keeps its place as two adjacent commas.
    EXPECT_EQ(csvLine({"a", "", "b"}), "a,,b");
}

}  // namespace
}  // namespace corvana
