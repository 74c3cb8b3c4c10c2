#pragma once
// Who is on shift on a date, and who belongs to the staff.
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "intake/csv_table.h"

namespace corvana {

// Names never counted from the roster; fixed at build time (CMake cache
// variable CORVANA_ROSTER_EXCLUDED_NAMES, names separated by ";").
using NameSet = std::set<std::string, std::less<>>;
const NameSet& ROSTER_EXCLUDED_NAMES();
// Reads such a list: names separated by ";", each trimmed, empty ones dropped.
NameSet parseExcludedNames(std::string_view list);

struct Attendance {
    std::string date;        // the date text as given
    std::string dateHeader;  // e.g. "11月3日"; empty when the text names no date
    bool found = false;
    std::vector<std::string> names;
    long long count = 0;
};

// Who is on shift on the date: the roster's names, in order and each once,
// whose cell in the date's "11月3日" column is on shift. A cell that, white
// space removed, is a leave word ("休", "病假", "/", ...) is off; one that
// holds a time range (0900-1800, 0800至1700) or a duty word (上班, 值班, 在岗)
// is on; anything else is off. `found` is false when the roster has no column
// for the date.
Attendance lookupAttendance(const CsvTable& roster, std::string_view dateText,
                            const NameSet& excluded = ROSTER_EXCLUDED_NAMES());
// Everyone on the roster, in order and each once.
std::vector<std::string> rosterNames(const CsvTable& roster,
                                     const NameSet& excluded = ROSTER_EXCLUDED_NAMES());

}  // namespace corvana
