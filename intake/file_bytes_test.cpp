/*
 * Holds parseCsvFile to the cells that decoding first and parsing afterwards gives, in both
 * encodings, then checks by address that UTF-8 cells are not copied and that inputs without
 * content throw.
 */
#include "intake/file_bytes.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "intake/decode.h"
#include "intake/user_error.h"

namespace corvana {
namespace {

// The header row goes in first, so comparing two results also compares headers and row counts.
std::vector<std::vector<std::string>> cellsOf(const CsvTable& t) {
    std::vector<std::vector<std::string>> rows{t.headers()};
    for (std::size_t r = 0; r < t.rowCount(); ++r) {
        std::vector<std::string> row;
        for (std::size_t c = 0; c < t.columnCount(); ++c) row.emplace_back(t.cell(r, static_cast<int>(c)));
        rows.push_back(row);
    }
    return rows;
}

const std::string UTF8_FILE = "姓名,联系电话,\"回访\"\"结果\"\r\n张三,13800000000,成功\r\n";
// The same text in gb18030.
const std::string GB18030_FILE =
    "\xD0\xD5\xC3\xFB,\xC1\xAA\xCF\xB5\xB5\xE7\xBB\xB0,\"\xBB\xD8\xB7\xC3\"\"\xBD\xE1\xB9\xFB\"\r\n"
    "\xD5\xC5\xC8\xFD,13800000000,\xB3\xC9\xB9\xA6\r\n";

// Whatever the bytes, the table is the one of the decoded text.
TEST(ParseCsvFile, GivesTheTableOfTheDecodedText) {
    const std::string mark(UTF8_BYTE_ORDER_MARK);
    // A mark before gb18030 bytes is not dropped: the bytes behind it fail the UTF-8 check, so the
    // mark is decoded as gb18030 too. The appended FF and the leading BF send otherwise valid
    // UTF-8 down the same path.
    for (const std::string& bytes : {UTF8_FILE, mark + UTF8_FILE, mark + mark + UTF8_FILE, GB18030_FILE,
                                     mark + GB18030_FILE, UTF8_FILE + "\xFF", std::string("\xBF") + UTF8_FILE}) {
        SCOPED_TRACE(bytes);
        const CsvTable expected = parseCsv(decodeCsvBytes(bytes), "a.csv");
        const CsvTable table = parseCsvFile(TextBuffer(bytes), "a.csv");
        EXPECT_EQ(cellsOf(table), cellsOf(expected));
    }
    EXPECT_EQ(cellsOf(parseCsvFile(TextBuffer(GB18030_FILE), "a.csv")),
              cellsOf(parseCsvFile(TextBuffer(UTF8_FILE), "a.csv")));
}

// UTF-8 is parsed where it lies: the cells point into the caller's bytes,
// quoted cells too (their text is the run between the quotes).
TEST(ParseCsvFile, Utf8IsParsedInTheCallersBytes) {
    std::string bytes = std::string(UTF8_BYTE_ORDER_MARK) + UTF8_FILE + "李四,\"138,00\", \"成功\r\n回访\" \r\n";
    const std::string_view whole(bytes);
    // The table refers to this string's memory, so the string must outlive it unchanged.
    const CsvTable table = parseCsvFile(TextBuffer(bytes.data(), bytes.size(), nullptr), "a.csv");
    EXPECT_EQ(table.headers()[2], "回访\"结果");
    for (const auto& [row, col, text] : {std::tuple{0, 0, "张三"}, {1, 1, "138,00"}, {1, 2, "成功\r\n回访"}}) {
        const std::string_view cell = table.cell(row, col);
        EXPECT_EQ(cell, text);
        // Equal text would also pass for a copy; an address within the source shows there was
        // none.
        EXPECT_GE(cell.data(), whole.data());
        EXPECT_LT(cell.data(), whole.data() + whole.size());
    }
}

TEST(ParseCsvFile, EmptyFilesAreRefused) {
    const std::string mark(UTF8_BYTE_ORDER_MARK);
    // Two marks still count as empty: one is dropped before parsing, and the parser removes the
    // other from the first header.
    for (const std::string& bytes : {std::string(), mark, mark + mark, std::string("\r\n,,\r\n")}) {
        EXPECT_THROW((void)parseCsvFile(TextBuffer(bytes), "a.csv"), UserError);
    }
}

}  // namespace
}  // namespace corvana
