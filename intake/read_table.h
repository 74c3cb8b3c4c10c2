#pragma once
// A picked file turned into a table, as every upload of every screen does it:
// decoded and parsed, or refused with the refusal's message. Used by the
// screen models and by shells that read files on threads of their own.
#include <memory>
#include <string>
#include <string_view>

#include "intake/csv_table.h"
#include "intake/text_buffer.h"

namespace corvana {

// A file that was read (and perhaps already parsed) outside a screen model,
// as a native shell that parses files on several threads hands it over.
struct ReadTable {
    std::shared_ptr<const CsvTable> table;  // null when reading or parsing refused the file
    std::string error;                      // the refusal's message; may be empty
    bool operator==(const ReadTable&) const = default;
};

// Decodes and parses a file's bytes. Pure and safe to call from any thread;
// never throws.
ReadTable parseFileBytes(std::string&& bytes, std::string_view fileName);
ReadTable parseFileBytes(TextBuffer&& bytes, std::string_view fileName);

}  // namespace corvana
