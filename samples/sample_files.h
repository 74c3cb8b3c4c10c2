#pragma once
// A realistic set of every input of the workbench around one day: the
// roster, the five daily call lists, a statistics table and a call list for
// each weekly report, and the open-feedback tool's after-sales file. Every
// file passes its upload slot; the daily report of that day and the proposed
// week of both weekly reports hold calls, complaints and feedback of all
// seven categories; about one row in twenty of every call list holds a cell
// that the export quotes. The sample of
// `corvana-report sample` is small, for a first try; the benchmarks ask for
// the same files with many more rows.
// Pure and deterministic: the same day and size give the same bytes.
#include <cstddef>
#include <string>
#include <vector>

#include "intake/dates.h"

namespace corvana {

struct SampleFile {
    std::string fileName;  // says what the file holds and for which slot
    std::string bytes;     // as a spreadsheet saves it (see makeSampleFiles)
};

struct SampleSize {
    std::size_t callListRows = 0;  // rows of every call list; 0: the sample's own dozen or so a day
    std::size_t staff = 20;        // people on the roster, 20 to 620
    std::size_t opinionRecords = 0;  // rows with Q9 text in the open-feedback file; 0: the sample's own 48
};

// In slot order: the roster, the five daily call lists in DAILY_LINES order,
// the delivery statistics table and call list, the after-sales statistics
// table and call list; then the after-sales file of the open-feedback tool
// (samples/sample_opinions.h). The roster is saved the way a spreadsheet on a
// Chinese Windows saves plain "CSV" (gb18030, no byte-order mark); the other
// files as its "CSV UTF-8" (with a byte-order mark). Lines end with CR LF.
std::vector<SampleFile> makeSampleFiles(Date today, SampleSize size = {});

}  // namespace corvana
