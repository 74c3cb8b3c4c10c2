#pragma once
// Reads several CSV files at once, each as readCsvFile does, on as many
// threads as the machine has cores (at most one per file). The core's decoding
// and parsing stay single-threaded: each file is read, decoded and parsed
// whole by one thread.
#include <string>
#include <vector>

#include "intake/csv_table.h"

namespace corvana::cli {

// One file's outcome: its table, or the message of its refusal.
struct CsvFileRead {
    CsvTable table;       // empty when refused
    std::string refusal;  // empty when read
};

// The outcomes in the order of the paths.
std::vector<CsvFileRead> readCsvFiles(const std::vector<std::string>& paths);

}  // namespace corvana::cli
