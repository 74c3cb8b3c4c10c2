#pragma once
// Reads several CSV files at once, each as readCsvFile does, on a thread of
// its own (up to 16 threads). The core's decoding and parsing stay
// single-threaded: each file is read, decoded and parsed whole by one thread.
#include <functional>
#include <string>
#include <vector>

#include "intake/csv_table.h"

namespace corvana::cli {

// One file's outcome: its table, or the message of its refusal.
struct CsvFileRead {
    CsvTable table;       // empty when refused
    std::string refusal;  // empty when read
};

// How one file becomes its table: readCsvFile, or a stand-in in the tests.
using CsvFileReader = std::function<CsvTable(const std::string& path)>;

// The outcomes in the order of the paths. A refusal (UserError) is that
// file's outcome; anything else thrown while a file is read (out of memory,
// say) ends the whole read: no further file is begun, and once every thread
// has stopped, UserError is thrown with a message that names the file.
std::vector<CsvFileRead> readCsvFiles(const std::vector<std::string>& paths);
std::vector<CsvFileRead> readCsvFiles(const std::vector<std::string>& paths, const CsvFileReader& read);

}  // namespace corvana::cli
