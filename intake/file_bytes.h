#pragma once
// From the bytes of a picked file to its table, the one way every shell
// reads a file: strict UTF-8 is parsed where it lies (a leading byte-order
// mark is not content), anything else is decoded as gb18030 first.
#include <string_view>

#include "intake/csv_table.h"
#include "intake/text_buffer.h"

namespace corvana {

// Throws UserError as parseCsv does.
CsvTable parseCsvFile(TextBuffer&& bytes, std::string_view fileName);

}  // namespace corvana
