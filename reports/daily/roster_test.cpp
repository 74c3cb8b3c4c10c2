/*
 * Checks how single roster cells are judged, how a date finds its column and its people, and how
 * name lists are built. Cell cases run through the public lookup on a one-person roster, since the
 * cell rule itself is private to the implementation. The lookup cases share one roster text whose
 * repeated, padded, excluded and empty names each test a rule. Exclusions are passed in
 * explicitly, so the results do not depend on the names set at build time.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <string>
#include <vector>

#include "intake/csv_table.h"
#include "reports/daily/roster.h"

namespace corvana {
namespace {

using Names = std::vector<std::string>;

struct ShiftCase {
    const char* cell;
    bool onShift;
};
// GoogleTest finds this by overload and shows the cell text when a case fails.
void PrintTo(const ShiftCase& c, std::ostream* os) { *os << '"' << c.cell << '"'; }

class ShiftCases : public ::testing::TestWithParam<ShiftCase> {};

// The cell alone in the day column of a one-person roster.
TEST_P(ShiftCases, ReadsTheCell) {
    std::string quoted;
    // Puts the cell in CSV quotes and doubles any quote inside it, so that its content cannot
    // break the row apart.
    for (const char c : std::string(GetParam().cell)) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    const CsvTable t = parseCsv("姓名,11月3日\n张三,\"" + quoted + "\"\n", "roster.csv");
    const Attendance a = lookupAttendance(t, "2025-11-03", NameSet{});
    ASSERT_TRUE(a.found);
    // Being on shift is read from the outcome: the list is exactly 张三 when the cell counts as on.
    EXPECT_EQ(a.names == Names{"张三"}, GetParam().onShift) << GetParam().cell;
}

// "09:00-18:00" is off because the colon leaves only two digits before the separator. "病假半天" is
// off because it matches nothing, not because it contains a leave word: leave words count only as
// the whole cell.
INSTANTIATE_TEST_SUITE_P(
    Cells, ShiftCases,
    ::testing::Values(
        // Empty or blank cells are off.
        ShiftCase{"", false}, ShiftCase{" \t\xE3\x80\x80", false},
        // The fifteen leave words, exactly, are off.
        ShiftCase{"休", false}, ShiftCase{"休息", false}, ShiftCase{"休班", false}, ShiftCase{"调休", false},
        ShiftCase{"年休", false}, ShiftCase{"年假", false}, ShiftCase{"事假", false}, ShiftCase{"病假", false},
        ShiftCase{"请假", false}, ShiftCase{"旷工", false}, ShiftCase{"离职", false}, ShiftCase{"待定", false},
        ShiftCase{"/", false}, ShiftCase{"-", false}, ShiftCase{"—", false}, ShiftCase{" 休 息 ", false},
        // Time ranges, anywhere in the text, white space removed first.
        ShiftCase{"0900-1800", true}, ShiftCase{"0900 - 1800", true}, ShiftCase{"900~1800", true},
        ShiftCase{"0800至1700", true}, ShiftCase{"0900—1800", true}, ShiftCase{"早班0900-1800", true},
        ShiftCase{"休0900-1800", true}, ShiftCase{"090-180", true},
        // Not a time range: fewer than three digits beside the separator, or another separator.
        ShiftCase{"09:00-18:00", false}, ShiftCase{"9:00-18:00", false}, ShiftCase{"09-1800", false},
        ShiftCase{"0900-18", false}, ShiftCase{"0900－1800", false}, ShiftCase{"0900 1800", false},
        // Duty words anywhere.
        ShiftCase{"上班", true}, ShiftCase{"值班", true}, ShiftCase{"在岗", true}, ShiftCase{"上 班", true},
        ShiftCase{"全天上班", true},
        // Anything else is off.
        ShiftCase{"早班", false}, ShiftCase{"病假半天", false}, ShiftCase{"A", false}));

CsvTable roster(const std::string& text) { return parseCsv(text, "roster.csv"); }

// 李四 is off on his first row and on shift on a later one, after 王五.
const char* ROSTER =
    "工号,姓名,11月3日,11月4日,11月5日\n"
    "1,张三,0900-1800,休,休\n"
    "2, 李四 ,休,上班,休\n"
    "3,王五,上班,,休\n"
    "4,李四,0800至1700,,\n"
    "5,外援,上班,上班,上班\n"
    "6,,上班,上班,\n"
    "7,张三,上班,上班,\n"
    "8,赵六,,,\n";

// 外援 is on shift on all three days, so a failure to exclude him would show in each case that finds
// a column.
const NameSet EXCLUDED{"外援"};

// The name becomes part of the test's name, so it may hold only letters, digits and underscores
// and must differ between cases.
struct LookupCase {
    const char* name;
    const char* dateText;
    std::string header;
    bool found;
    Names names;
};
// Names the case in test listings instead of dumping its bytes.
void PrintTo(const LookupCase& c, std::ostream* os) { *os << c.name; }

class LookupCases : public ::testing::TestWithParam<LookupCase> {};

TEST_P(LookupCases, FindsWhoIsOnShift) {
    const auto& c = GetParam();
    const CsvTable t = roster(ROSTER);
    const Attendance a = lookupAttendance(t, c.dateText, EXCLUDED);
    // The date text comes back unchanged, even when it names no date.
    EXPECT_EQ(a.date, c.dateText);
    EXPECT_EQ(a.dateHeader, c.header);
    EXPECT_EQ(a.found, c.found);
    EXPECT_EQ(a.names, c.names);
    EXPECT_EQ(a.count, static_cast<long long>(c.names.size()));
}

// On 11月3日, 李四 is off in row 2 and on in row 4, so he follows 王五 from row 3; the second 张三 in row
// 7 adds nobody. On 11月4日, 张三 is off in row 1 and enters through row 7, after 李四. The 2024 date
// finds the same column because headers have no year.
INSTANTIATE_TEST_SUITE_P(
    Dates, LookupCases,
    ::testing::Values(
        LookupCase{"orderOfFirstOnShiftRow", "2025-11-03", "11月3日", true, {"张三", "王五", "李四"}},
        LookupCase{"trimmedNameIsSamePerson", "2025-11-04", "11月4日", true, {"李四", "张三"}},
        LookupCase{"columnButNobodyOn", "2025-11-05", "11月5日", true, {}},
        LookupCase{"chineseDateText", "2024年11月3日", "11月3日", true, {"张三", "王五", "李四"}},
        LookupCase{"missingColumn", "2025-11-06", "11月6日", false, {}},
        LookupCase{"noDate", "明天", "", false, {}},
        LookupCase{"emptyDate", "", "", false, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Headers are matched as text, so "11月03日" does not stand for "11月3日", whether the zero is in the
// day or in the month.
TEST(Attendance, DayHeadersWithLeadingZeroAreNeverFound) {
    const CsvTable t = roster("姓名,11月03日,03月15日\n张三,上班,上班\n");
    const Attendance november = lookupAttendance(t, "2025-11-03", {});
    EXPECT_EQ(november.dateHeader, "11月3日");
    EXPECT_FALSE(november.found);
    const Attendance march = lookupAttendance(t, "2025-03-15", {});
    EXPECT_EQ(march.dateHeader, "3月15日");
    EXPECT_FALSE(march.found);
    EXPECT_EQ(march.count, 0);
}

// Whether the day is found depends on the day column alone; without a name column the result is
// found but empty.
TEST(Attendance, RosterWithoutNameColumnHasNobody) {
    const CsvTable t = roster("工号,11月3日\n1,上班\n");
    const Attendance a = lookupAttendance(t, "2025-11-03", {});
    EXPECT_TRUE(a.found);
    EXPECT_TRUE(a.names.empty());
    EXPECT_TRUE(rosterNames(t, {}).empty());
}

// 李四 comes before 王五 here, unlike in the lookup for 11月3日, because his first row counts even
// though he is off. 赵六 is listed with no shift at all, and the row without a name is skipped.
TEST(RosterNames, EveryoneOnceExceptExcludedAndEmpty) {
    const CsvTable t = roster(ROSTER);
    EXPECT_EQ(rosterNames(t, EXCLUDED), (Names{"张三", "李四", "王五", "赵六"}));
    EXPECT_EQ(rosterNames(t, {}), (Names{"张三", "李四", "王五", "外援", "赵六"}));
}

// Only the semicolon separates names, so "甲 乙" stays one name. The bytes E3 80 80 are the
// ideographic space, which is trimmed like an ordinary one.
TEST(ExcludedNames, ListIsSplitAtSemicolonsAndTrimmed) {
    EXPECT_EQ(parseExcludedNames(""), NameSet{});
    EXPECT_EQ(parseExcludedNames(" ; ;"), NameSet{});
    EXPECT_EQ(parseExcludedNames(" 甲 ;乙;;丙\xE3\x80\x80;"), (NameSet{"甲", "乙", "丙"}));
    EXPECT_EQ(parseExcludedNames("甲 乙"), NameSet{"甲 乙"});
}

}  // namespace
}  // namespace corvana
