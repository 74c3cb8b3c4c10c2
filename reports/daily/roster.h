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

bool isOnShift(std::string_view cell);
Attendance lookupAttendance(const CsvTable& roster, std::string_view dateText,
                            const NameSet& excluded = ROSTER_EXCLUDED_NAMES());
std::vector<std::string> rosterNames(const CsvTable& roster,
                                     const NameSet& excluded = ROSTER_EXCLUDED_NAMES());

}  // namespace corvana
