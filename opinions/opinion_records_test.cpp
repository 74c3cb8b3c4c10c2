#include "opinions/opinion_records.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "intake/decode.h"
#include "intake/gb18030_encoder.h"
#include "intake/user_error.h"

namespace corvana {
namespace {

const std::string NO_SOURCE = "未找到\u201CQ9备注/用户其他的意见和建议\u201D表头";
const std::string NO_TARGET = "未找到\u201C修改后开放意见\u201D表头";

std::string refusalOf(const CsvTable& table) {
    try {
        findOpinionColumns(table);
    } catch (const UserError& e) {
        return e.what();
    }
    return "";
}

OpinionResult chosen(long long rowNumber, std::string text, bool selected = true) {
    OpinionResult r;
    r.id = "row-" + std::to_string(rowNumber);
    r.rowNumber = rowNumber;
    r.action = "rewrite";
    r.rewrittenText = std::move(text);
    r.selected = selected;
    return r;
}

TEST(OpinionRecords, NormalizeHeader) {
    const struct {
        std::string header, normalized;
    } cases[] = {
        {"修改后开放意见", "修改后开放意见"},
        {"\xEF\xBB\xBF修改后开放意见", "修改后开放意见"},
        {"  修改后开放意见\t", "修改后开放意见"},
        {"\xEF\xBB\xBF \u3000修改后开放意见\u3000", "修改后开放意见"},
        {"\xEF\xBB\xBF\xEF\xBB\xBFQ9", "Q9"},  // one mark removed, the second one trimmed as white space
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(normalizeHeader(c.header), c.normalized) << c.header;
}

// Found anywhere, in either order, among other columns; the source column is
// the one refused first.
TEST(OpinionRecords, FindsTheTwoColumnsByName) {
    const struct {
        const char* csv;
        int source, target;
        std::string refusal;
    } cases[] = {
        {"Q9备注/用户其他的意见和建议,修改后开放意见\nx,\n", 0, 1, ""},
        {"VIN,修改后开放意见,经销商,Q9备注/用户其他的意见和建议\nx,,,y\n", 3, 1, ""},
        {"\xEF\xBB\xBFQ9备注/用户其他的意见和建议 , 修改后开放意见\nx,\n", 0, 1, ""},
        {"VIN,修改后开放意见\nx,y\n", -1, -1, NO_SOURCE},
        {"VIN,Q9备注/用户其他的意见和建议\nx,y\n", -1, -1, NO_TARGET},
        {"VIN,经销商\nx,y\n", -1, -1, NO_SOURCE},
        {"Q9备注／用户其他的意见和建议,修改后开放意见\nx,\n", -1, -1, NO_SOURCE},  // a full-width slash is another name
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.csv);
        const CsvTable table = parseCsv(c.csv, "t.csv");
        EXPECT_EQ(refusalOf(table), c.refusal);
        if (!c.refusal.empty()) {
            EXPECT_THROW(extractOpinionRecords(table), UserError);
            continue;
        }
        const OpinionColumns columns = findOpinionColumns(table);
        EXPECT_EQ(columns.source, c.source);
        EXPECT_EQ(columns.target, c.target);
        EXPECT_EQ(columns.sourceHeader, table.headers()[static_cast<std::size_t>(c.source)]);
        EXPECT_EQ(columns.targetHeader, table.headers()[static_cast<std::size_t>(c.target)]);
    }
}

// Row numbers count every data row, with or without Q9 text; cells are
// trimmed; the optional columns go by their exact header texts.
TEST(OpinionRecords, ExtractsRowsWithQ9Text) {
    const CsvTable table = parseCsv(
        "VIN,Q9备注/用户其他的意见和建议,问题标签,是否服务流程类问题,修改后开放意见\r\n"
        "V1,  等待配件太久\u3000,售后-配件, 否 ,\r\n"
        "V2,,售后-态度,是,\r\n"
        "V3,\u3000 ,,,\r\n"
        "V4,\"第一行\n第二行\",,是,旧的\r\n"
        "V5,门店服务好,售后-表扬,,\r\n",
        "回访.csv");
    const std::vector<OpinionRecord> expected = {
        {"row-2", 2, "等待配件太久", "售后-配件", "否"},
        {"row-5", 5, "第一行\n第二行", "", "是"},
        {"row-6", 6, "门店服务好", "售后-表扬", ""},
    };
    EXPECT_EQ(extractOpinionRecords(table), expected);

    // Without the optional columns (or with them under other spellings) both stay empty.
    const CsvTable bare = parseCsv(
        "Q9备注/用户其他的意见和建议,修改后开放意见, 问题标签x,是否服务流程类问题?\n\n\n很好,,a,b\n", "t.csv");
    EXPECT_EQ(extractOpinionRecords(bare), (std::vector<OpinionRecord>{{"row-2", 2, "很好", "", ""}}));

    const CsvTable empty = parseCsv("Q9备注/用户其他的意见和建议,修改后开放意见\n,x\n ,y\n", "t.csv");
    EXPECT_TRUE(extractOpinionRecords(empty).empty());
}

// Blank lines are no rows and a quoted line break stays in its cell, so the
// row number is not the line of the file.
TEST(OpinionRecords, RowNumberIsNotTheFileLine) {
    const CsvTable table =
        parseCsv("Q9备注/用户其他的意见和建议,修改后开放意见\n\n\"a\nb\nc\",\n\n\nd,\n", "t.csv");
    const std::vector<OpinionRecord> records = extractOpinionRecords(table);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].rowNumber, 2);
    EXPECT_EQ(records[1].rowNumber, 3);
    EXPECT_EQ(records[1].id, "row-3");
}

// BOM, CR LF between lines and none at the end, headers normalised, cells as
// read (trimmed, missing ones empty, extra ones dropped), quoting only where
// needed, and only the target cells of selected rows replaced.
TEST(OpinionRecords, WritesTheTableBack) {
    const CsvTable table = parseCsv(
        "\xEF\xBB\xBF编号,  Q9备注/用户其他的意见和建议 ,备注,修改后开放意见\n"
        "1, 门店很好 ,\"含,逗号\",旧文\n"
        "\n"
        "2,\"他说\"\"等太久\"\"\",a;b c,\n"
        "3,x\n"
        "4,y,z,w,多余\n",
        "回访.csv");
    const std::vector<OpinionResult> results = {
        chosen(2, "  门店服务很好\u3000"),
        chosen(3, "不选的", false),
        chosen(4, "第一次"),
        chosen(4, "第二次，\"引号\""),  // the later one for the same row wins
        chosen(5, ""),                  // selected with no text: an empty cell
        chosen(99, "no such row"),
    };
    const std::string expected =
        "\xEF\xBB\xBF"
        "编号,Q9备注/用户其他的意见和建议,备注,修改后开放意见\r\n"
        "1,门店很好,\"含,逗号\",门店服务很好\r\n"
        "2,\"他说\"\"等太久\"\"\",a;b c,\r\n"
        "3,x,,\"第二次，\"\"引号\"\"\"\r\n"
        "4,y,z,";
    EXPECT_EQ(writeOpinionCsv(table, results), expected);

    // Nothing selected: the table as read.
    EXPECT_EQ(writeOpinionCsv(table, {}),
              "\xEF\xBB\xBF"
              "编号,Q9备注/用户其他的意见和建议,备注,修改后开放意见\r\n"
              "1,门店很好,\"含,逗号\",旧文\r\n"
              "2,\"他说\"\"等太久\"\"\",a;b c,\r\n"
              "3,x,,\r\n"
              "4,y,z,w");

    // A multi-line text is quoted; the written file reads back as the same table.
    const std::string written = writeOpinionCsv(table, {chosen(3, "第一行\r\n第二行")});
    const CsvTable again = parseCsv(written, "again.csv");
    ASSERT_EQ(again.rowCount(), 4u);
    EXPECT_EQ(again.cell(1, 3), "第一行\r\n第二行");
    EXPECT_EQ(again.cell(0, 2), "含,逗号");
    EXPECT_EQ(again.headers(), (std::vector<std::string>{"编号", "Q9备注/用户其他的意见和建议", "备注", "修改后开放意见"}));
}

// A file saved in gb18030 without a byte-order mark is written back in UTF-8
// with one.
TEST(OpinionRecords, WritesUtf8WhateverTheFileWasRead) {
    const std::string bytes = encodeGb18030("VIN,Q9备注/用户其他的意见和建议,修改后开放意见\r\nLRQ1,等太久,\r\n");
    const CsvTable table = parseCsv(decodeCsvBytes(bytes), "回访.csv");
    EXPECT_EQ(extractOpinionRecords(table), (std::vector<OpinionRecord>{{"row-2", 2, "等太久", "", ""}}));
    EXPECT_EQ(writeOpinionCsv(table, {chosen(2, "配件等待时间较长")}),
              "\xEF\xBB\xBFVIN,Q9备注/用户其他的意见和建议,修改后开放意见\r\nLRQ1,等太久,配件等待时间较长");
}

TEST(OpinionRecords, HeaderOnlyTableWritesOneLine) {
    const CsvTable table = parseCsv("Q9备注/用户其他的意见和建议,修改后开放意见\r\n", "t.csv");
    EXPECT_EQ(writeOpinionCsv(table, {chosen(2, "x")}), "\xEF\xBB\xBFQ9备注/用户其他的意见和建议,修改后开放意见");
}

// A header that the file repeats: the Q9 text, the tag and the process mark
// are read, and the new text written, in the column the table's rows hold
// under that name (the rightmost, as every other reader of the table sees
// it); every other column keeps its own cells.
TEST(OpinionRecords, RepeatedHeadersUseTheColumnTheRowsHold) {
    const CsvTable table = parseCsv(
        "备注,Q9备注/用户其他的意见和建议,修改后开放意见,备注,Q9备注/用户其他的意见和建议,修改后开放意见,问题标签,问题标签\n"
        "r1,q1,t1,s1,q1b,t1b,tag1,tag1b\n"
        "r2,,t2,s2,q2b,t2b,,tag2b\n"
        "r3,q3,t3,s3,,t3b,tag3,\n",
        "dup.csv");
    const OpinionColumns columns = findOpinionColumns(table);
    EXPECT_EQ(columns.source, 4);
    EXPECT_EQ(columns.target, 5);
    EXPECT_EQ(columns.source, table.column(columns.sourceHeader));
    EXPECT_EQ(columns.target, table.column(columns.targetHeader));
    EXPECT_EQ(extractOpinionRecords(table),
              (std::vector<OpinionRecord>{{"row-2", 2, "q1b", "tag1b", ""}, {"row-3", 3, "q2b", "tag2b", ""}}));
    EXPECT_EQ(writeOpinionCsv(table, {chosen(2, "新1"), chosen(3, "新2"), chosen(4, "新3")}),
              "\xEF\xBB\xBF"
              "备注,Q9备注/用户其他的意见和建议,修改后开放意见,备注,Q9备注/用户其他的意见和建议,修改后开放意见,问题标签,问题标签\r\n"
              "r1,q1,t1,s1,q1b,新1,tag1,tag1b\r\n"
              "r2,,t2,s2,q2b,新2,,tag2b\r\n"
              "r3,q3,t3,s3,,新3,tag3,");
}

TEST(OpinionRecords, OutputFileName) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"回访.csv", "回访_开放意见已整理.csv"},
        {"回访.CSV", "回访_开放意见已整理.csv"},
        {"回访.CsV", "回访_开放意见已整理.csv"},
        {"回访.csv.bak", "回访.csv.bak_开放意见已整理.csv"},
        {"回访.csv.csv", "回访.csv_开放意见已整理.csv"},
        {"回访", "回访_开放意见已整理.csv"},
        {".csv", "_开放意见已整理.csv"},
        {"csv", "csv_开放意见已整理.csv"},
        {"", "_开放意见已整理.csv"},
    };
    for (const auto& c : cases) EXPECT_EQ(opinionOutputFileName(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace corvana
