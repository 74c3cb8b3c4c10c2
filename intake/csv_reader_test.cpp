#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <ostream>
#include <random>

#include "intake/csv_blocks.h"
#include "intake/csv_table.h"
#include "intake/decode.h"
#include "intake/text.h"
#include "intake/user_error.h"

namespace corvana {
namespace {

std::vector<std::vector<std::string>> rowsOf(const CsvTable& t) {
    std::vector<std::vector<std::string>> rows;
    for (std::size_t r = 0; r < t.rowCount(); ++r) {
        std::vector<std::string> row;
        for (std::size_t c = 0; c < t.columnCount(); ++c) row.emplace_back(t.cell(r, static_cast<int>(c)));
        rows.push_back(row);
    }
    return rows;
}

using Rows = std::vector<std::vector<std::string>>;
using Headers = std::vector<std::string>;

// The text in pages that can only be read: a parse that wrote to its text
// would end the test with a crash.
TextBuffer readOnlyText(std::string_view text) {
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const std::size_t size = (text.size() / page + 1) * page;
    void* pages = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED) throw std::bad_alloc();
    std::shared_ptr<const void> keeper(pages, [size](const void* p) { ::munmap(const_cast<void*>(p), size); });
    std::memcpy(pages, text.data(), text.size());
    if (::mprotect(pages, size, PROT_READ) != 0) throw std::bad_alloc();
    return TextBuffer(static_cast<const char*>(pages), text.size(), std::move(keeper));
}

struct ParseCase {
    const char* name;
    std::string text;
    Headers headers;
    Rows rows;
};
// Names the case in test listings instead of dumping its bytes.
void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }

class ParseCsvCases : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseCsvCases, GivesHeadersAndRows) {
    const auto& c = GetParam();
    const CsvTable t = parseCsv(c.text, "a.csv");
    EXPECT_EQ(t.headers(), c.headers);
    EXPECT_EQ(rowsOf(t), c.rows);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ParseCsvCases,
    ::testing::Values(
        ParseCase{"noFinalLineBreak", "a,b\n1,2", {"a", "b"}, {{"1", "2"}}},
        ParseCase{"mixedLineEnds", "a,b\r\n1,2\r3,4\n5,6", {"a", "b"}, {{"1", "2"}, {"3", "4"}, {"5", "6"}}},
        ParseCase{"lfThenCrIsOneBreakAndOneDroppedLine", "a\n\r1\n", {"a"}, {{"1"}}},
        ParseCase{"doubledQuoteInsideQuotes", "a\n\"x\"\"y\"\n", {"a"}, {{"x\"y"}}},
        ParseCase{"twoQuotesAloneAreEmpty", "a,b\n\"\",1\n", {"a", "b"}, {{"", "1"}}},
        ParseCase{"quotesInMiddleVanish", "a\nx\"\"y\n", {"a"}, {{"xy"}}},
        ParseCase{"quoteToggleAnywhere", "a\nab\"c,d\"e\n", {"a"}, {{"abc,de"}}},
        ParseCase{"quotedLineBreakKept", "a,b\n\"x\r\ny\",2\n", {"a", "b"}, {{"x\r\ny", "2"}}},
        ParseCase{"quotedCellTrimmedOutsideAndInside", "a,b\n  \" x,y \"  ,\"\" z\n", {"a", "b"}, {{"x,y", "z"}}},
        ParseCase{"doubledQuoteAtEitherEnd", "a,b\n\"\"\"x\",\"y\"\"\" \n", {"a", "b"}, {{"\"x", "y\""}}},
        ParseCase{"doubledQuotesInHeaderAndRow", "\"k\"\"1\",\"m,2\"\n\"a\"\"b\"\"c\",\"d\"\n", {"k\"1", "m,2"}, {{"a\"b\"c", "d"}}},
        ParseCase{"trimsUnicodeSpace", " a\t,\xE3\x80\x80" "b\n \xC2\xA0x ,\xE3\x80\x80\n", {"a", "b"}, {{"x", ""}}},
        ParseCase{"shortAndLongRows", "a,b,c\n1\n1,2,3,4\n", {"a", "b", "c"}, {{"1", "", ""}, {"1", "2", "3"}}},
        ParseCase{"onlyCommasLineDropped", "a,b\n,,\n\"\",\"\"\n1,2\n", {"a", "b"}, {{"1", "2"}}},
        ParseCase{"spaceOnlyLineKept", "a,b\n \n", {"a", "b"}, {{"", ""}}},
        ParseCase{"valueBeyondHeadersKeepsLine", "a\n,x\n", {"a"}, {{""}}},
        ParseCase{"trailingCommaHeader", "a,\n1,2\n", {"a", ""}, {{"1", "2"}}},
        ParseCase{"bomRemovedFromFirstHeader", "\xEF\xBB\xBF a,b\n1,2\n", {"a", "b"}, {{"1", "2"}}},
        ParseCase{"headerOnly", "a,b\n", {"a", "b"}, {}},
        ParseCase{"openQuoteRunsToEnd", "a\n\"x\ny", {"a"}, {{"x\ny"}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ParseCsv, RightmostOfEqualHeadersWins) {
    const CsvTable t = parseCsv("k,m,k\n1,2,3\n", "a.csv");
    EXPECT_EQ(t.cell(0, "k"), "3");
    EXPECT_EQ(t.cell(0, "m"), "2");
    EXPECT_EQ(t.cell(0, "absent"), "");
    EXPECT_EQ(t.column("absent"), CsvTable::NO_COLUMN);
    EXPECT_EQ(t.fileName(), "a.csv");
}

TEST(ParseCsv, EmptyInputsAreRefused) {
    for (const char* text : {"", "\n\n\r\n", ",,,\n,\n", "\xEF\xBB\xBF", "\"\",\"\"\n"}) {
        try {
            (void)parseCsv(text, "x.csv");
            FAIL() << "accepted: " << text;
        } catch (const UserError& e) {
            EXPECT_STREQ(e.what(), "CSV文件为空");
        }
    }
}

// The reader's rules one byte at a time, written apart from the reader
// (which looks at 64 bytes at once): outside quotes a quote opens them;
// inside, two quotes are one quote of text and one quote closes them; a comma
// or line break outside quotes ends a cell; CR LF is one line break; a line
// whose raw cells are all empty is no line; the first line gives the headers.
struct ReferenceTable {
    Headers headers;
    Rows rows;
    bool empty = true;
};

ReferenceTable referenceParse(std::string_view text) {
    ReferenceTable t;
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    std::vector<std::string> line;
    std::string cell;
    bool inside = false;
    auto endLine = [&] {
        line.push_back(cell);
        cell.clear();
        bool content = false;
        for (const auto& c : line) content = content || !c.empty();
        if (content) {
            std::vector<std::string> trimmed;
            for (const auto& c : line) trimmed.emplace_back(trim(c));
            if (t.empty) {
                t.headers = trimmed;
                t.empty = false;
            } else {
                trimmed.resize(t.headers.size());
                t.rows.push_back(trimmed);
            }
        }
        line.clear();
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inside) {
            if (c != '"') {
                cell += c;
            } else if (i + 1 < text.size() && text[i + 1] == '"') {
                cell += '"';
                ++i;
            } else {
                inside = false;
            }
        } else if (c == '"') {
            inside = true;
        } else if (c == ',') {
            line.push_back(cell);
            cell.clear();
        } else if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            endLine();
        } else {
            cell += c;
        }
    }
    endLine();
    return t;
}

// Random texts of the bytes that matter, white space and multi-byte
// characters, short and long enough to cross many 64-byte blocks, each in
// pages that can only be read.
TEST(ParseCsv, AgreesWithTheOneByteAtATimeRules) {
    const std::vector<std::string> pieces = {"a", "bc", "\"", "\"\"", ",", "\r", "\n", "\r\n", " ",
                                             "\xE3\x80\x80", "\xE9\x83\xAD", "\xC2\xA0", "xyz0123456789"};
    std::mt19937 random(20251215);
    for (int round = 0; round < 4000; ++round) {
        std::string text = round % 7 == 0 ? "\xEF\xBB\xBF" : "";
        const int length = static_cast<int>(random() % (round % 10 == 0 ? 400 : 60));
        for (int k = 0; k < length; ++k) text += pieces[random() % pieces.size()];
        const ReferenceTable expected = referenceParse(text);
        try {
            const CsvTable t = parseCsv(readOnlyText(text), "r.csv");
            ASSERT_FALSE(expected.empty) << testing::PrintToString(text);
            ASSERT_EQ(t.headers(), expected.headers) << testing::PrintToString(text);
            ASSERT_EQ(rowsOf(t), expected.rows) << testing::PrintToString(text);
        } catch (const UserError&) {
            ASSERT_TRUE(expected.empty) << testing::PrintToString(text);
        }
    }
}

// The reader's vector masks equal the masks found one byte at a time, on
// every byte value.
TEST(CsvBlocks, VectorMasksEqualTheByteByByteMasks) {
    std::mt19937 random(64);
    char block[csv_blocks::BLOCK];
    for (int round = 0; round < 2000; ++round) {
        for (char& c : block) c = round % 2 ? static_cast<char>(random()) : ",\"\r\nx\xE4\x80"[random() % 7];
        const csv_blocks::ByteMasks fast = csv_blocks::classify(block);
        const csv_blocks::ByteMasks slow = csv_blocks::classifyPortable(block);
        ASSERT_EQ(fast.quotes, slow.quotes);
        ASSERT_EQ(fast.commas, slow.commas);
        ASSERT_EQ(fast.lineBreaks, slow.lineBreaks);
    }
    EXPECT_EQ(csv_blocks::prefixParity(0b1000100), 0b0111100u);
}

// Cells are kept in 16 bits of offset within their row and 16 of length;
// longer rows and cells are kept apart and read the same.
TEST(ParseCsv, LongRowsAndCellsReadInFull) {
    const std::string longCell(70000, 'x');
    const std::string manyCommas(70000, ',');
    const std::string text = "a,b,c\n" + longCell + ",1,2\n" + manyCommas + "\n" +
                             std::string(66000, ' ') + "y,\"" + longCell + "\"\"\",3\nu,v,w\n";
    const CsvTable t = parseCsv(readOnlyText(text), "long.csv");
    EXPECT_EQ(rowsOf(t), (Rows{{longCell, "1", "2"}, {"y", longCell + "\"", "3"}, {"u", "v", "w"}}));
}

TEST(ParseCsv, BomOnlyFileDecodesToEmptyAndIsRefused) {
    EXPECT_THROW((void)parseCsv(decodeCsvBytes("\xEF\xBB\xBF"), "x.csv"), UserError);
}

}  // namespace
}  // namespace corvana
