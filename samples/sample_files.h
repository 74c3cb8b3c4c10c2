#pragma once
// A small, realistic set of every input of the workbench around one day, for
// a first try: the roster, the five daily call lists, and a statistics table
// and a call list for each weekly report. Every file passes its upload slot;
// the daily report of that day and the proposed week of both weekly reports
// hold calls, complaints and feedback of all seven categories.
// Pure and deterministic: the same day gives the same bytes.
#include <string>
#include <vector>

#include "intake/dates.h"

namespace corvana {

struct SampleFile {
    std::string fileName;  // says what the file holds and for which slot
    std::string bytes;     // as a spreadsheet saves it (see makeSampleFiles)
};

// In slot order: the roster, the five daily call lists in DAILY_LINES order,
// the delivery statistics table and call list, the after-sales statistics
// table and call list. The roster is saved the way a spreadsheet on a
// Chinese Windows saves plain "CSV" (gb18030, no byte-order mark); the other
// files as its "CSV UTF-8" (with a byte-order mark). Lines end with CR LF.
std::vector<SampleFile> makeSampleFiles(Date today);

}  // namespace corvana
