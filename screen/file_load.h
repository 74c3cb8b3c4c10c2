#pragma once
// A picked file once it has been read, as the action that finishes a load
// carries it on every screen that takes files, and the one road from it to a
// table.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "intake/csv_table.h"
#include "intake/read_table.h"

namespace corvana {

// Exactly one of: the file's bytes; a table read outside the model
// (`preRead`, as the command line reads files on threads of its own); or
// `readFailed` when the file could not be read. A shell that lent a buffer
// for the bytes (the page) names it in `buffer` (0: none), and the session
// parses the buffer into `preRead` where it lies. The bytes and a pre-read
// table never travel as JSON: an action that derives from FileLoad lists
// `fileName`, `buffer` and `readFailed` among its message fields.
struct FileLoad {
    std::string fileName;
    long long buffer = 0;
    bool readFailed = false;
    std::string bytes;
    std::optional<ReadTable> preRead;
    bool operator==(const FileLoad&) const = default;
};

// The table of a loaded file, decoded and parsed on the one road every file
// takes; the bytes or the pre-read table are moved out of `load`. Throws
// UserError: `readFailedMessage` when the file could not be read, and the
// reader's refusal (or `readFailedMessage` when it names none) when the bytes
// are no table.
std::shared_ptr<const CsvTable> loadedTable(FileLoad& load, std::string_view readFailedMessage);

}  // namespace corvana
