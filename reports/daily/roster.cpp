/*
 * Reads the staff roster, a table with one name column and one column per day. A date text is
 * turned into a day header, the header picks the column, and each cell in it is judged as on or
 * off shift. Both roster readers trim names, skip empty and excluded ones and keep the first
 * accepted row of each person, so they agree on who counts as the same person. They differ in that
 * attendance also requires a working cell.
 */
#include "reports/daily/roster.h"

#include <array>
#include <optional>
#include <unordered_set>

#include "build_config.h"
#include "intake/dates.h"
#include "intake/source_headers.h"
#include "intake/text.h"

namespace corvana {

namespace {

// A cell that is exactly one of these (white space removed) means a day off.
constexpr std::array<std::string_view, 15> OFF_WORDS{
    "休", "休息", "休班", "调休", "年休", "年假", "事假", "病假", "请假", "旷工", "离职", "待定",
    "/", "-", "—"};

// Some separators take several bytes in UTF-8, so they are held as strings and compared by their
// full length.
constexpr std::array<std::string_view, 4> RANGE_SEPARATORS{"至", "-", "—", "~"};
constexpr std::array<std::string_view, 3> ON_DUTY_WORDS{"上班", "值班", "在岗"};

bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// Three or more ASCII digits, a range separator, three or more ASCII digits —
// anywhere in the text (0900-1800, 900~1800, 0800至1700).
bool containsTimeRange(std::string_view s) {
    for (std::size_t i = 0; i < s.size(); ++i) {
        for (const auto sep : RANGE_SEPARATORS) {
            if (s.compare(i, sep.size(), sep) != 0) continue;
            // Counts digits outward from the separator on both sides. "090-180" has three on each
            // side and passes; "09-1800" has two before and does not, and the search goes on to
            // later separators.
            std::size_t before = 0;
            while (before < i && isAsciiDigit(s[i - 1 - before])) ++before;
            std::size_t after = 0;
            const std::size_t next = i + sep.size();
            while (next + after < s.size() && isAsciiDigit(s[next + after])) ++after;
            if (before >= 3 && after >= 3) return true;
        }
    }
    return false;
}

// The header carries no year and no leading zeros, and must equal the roster's column header:
// "2025-11-03" gives "11月3日". An empty result means that the text names no date.
std::string dayHeaderFor(std::string_view dateText) {
    const std::optional<Date> date = parseCellDate(dateText);
    if (!date) return {};
    return std::to_string(date->month()) + "月" + std::to_string(date->day()) + "日";
}

// Leave words must match the whole cell, so "休" is off but "休0900-1800" goes on to the range check
// and is on. White space goes first, so that "上 班" still matches a duty word.
bool isOnShift(std::string_view cell) {
    const std::string s = removeWhiteSpace(cell);
    if (s.empty()) return false;
    for (const auto word : OFF_WORDS) {
        if (s == word) return false;
    }
    if (containsTimeRange(s)) return true;
    for (const auto word : ON_DUTY_WORDS) {
        if (contains(s, word)) return true;
    }
    return false;
}

}  // namespace

NameSet parseExcludedNames(std::string_view list) {
    NameSet names;
    std::size_t start = 0;
    // The last piece ends at the end of the list, which sets start one past the size and ends the
    // loop.
    while (start <= list.size()) {
        std::size_t end = list.find(';', start);
        if (end == std::string_view::npos) end = list.size();
        const std::string_view name = trim(list.substr(start, end - start));
        if (!name.empty()) names.emplace(name);
        start = end + 1;
    }
    return names;
}

// The list is parsed on the first call and kept for the rest of the program, so the returned
// reference stays valid.
const NameSet& ROSTER_EXCLUDED_NAMES() {
    static const NameSet names = parseExcludedNames(CORVANA_ROSTER_EXCLUDED_NAMES_CONFIG);
    return names;
}

Attendance lookupAttendance(const CsvTable& roster, std::string_view dateText, const NameSet& excluded) {
    Attendance result;
    result.date = std::string(dateText);
    result.dateHeader = dayHeaderFor(dateText);
    if (result.dateHeader.empty()) return result;
    const CsvTable::Column day = roster.column(result.dateHeader);
    if (day == CsvTable::NO_COLUMN) return result;
    // Set before any name is read: a day column with nobody on shift is found with a count of 0,
    // unlike a missing column.
    result.found = true;

    const CsvTable::Column nameColumn = roster.column(ROSTER_NAME_HEADER);
    // Holds views and not copies, so the cell text must stay in place until the loop ends.
    std::unordered_set<std::string_view> seen;
    for (std::size_t row = 0; row < roster.rowCount(); ++row) {
        const std::string_view name = trim(roster.cell(row, nameColumn));
        if (name.empty() || excluded.count(name) != 0) continue;
        if (!isOnShift(roster.cell(row, day))) continue;
        // A name is marked as seen only once a row has it on shift. Someone off on an early row
        // can still be added by a later one, and takes that later place in the order.
        if (seen.insert(name).second) result.names.emplace_back(name);
    }
    result.count = static_cast<long long>(result.names.size());
    return result;
}

// Looks at no day column, so people on leave count too.
std::vector<std::string> rosterNames(const CsvTable& roster, const NameSet& excluded) {
    std::vector<std::string> names;
    const CsvTable::Column nameColumn = roster.column(ROSTER_NAME_HEADER);
    std::unordered_set<std::string_view> seen;
    for (std::size_t row = 0; row < roster.rowCount(); ++row) {
        const std::string_view name = trim(roster.cell(row, nameColumn));
        if (name.empty() || excluded.count(name) != 0) continue;
        if (seen.insert(name).second) names.emplace_back(name);
    }
    return names;
}

}  // namespace corvana
