#pragma once
// Reads one CSV file from disk the way an upload slot receives a picked file:
// the whole file's bytes, then parseCsvFile. A regular file is mapped rather
// than copied.
#include <string>

#include "intake/csv_table.h"

namespace corvana::cli {

// The table of the file, named after its last path component. Throws
// UserError: "无法读取文件：<path>" when the file cannot be read, or the
// reader's own refusal (an empty file).
CsvTable readCsvFile(const std::string& path);

}  // namespace corvana::cli
