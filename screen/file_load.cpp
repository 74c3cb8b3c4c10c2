/*
 * Reduces a finished load, whichever form it came in, to a table or a UserError.
 */
#include "screen/file_load.h"

#include <utility>

#include "intake/user_error.h"

namespace corvana {

std::shared_ptr<const CsvTable> loadedTable(FileLoad& load, std::string_view readFailedMessage) {
    if (load.readFailed) throw UserError(std::string(readFailedMessage));
    // A pre-read table wins; `load.bytes` is then neither parsed nor moved.
    ReadTable read = load.preRead ? std::move(*load.preRead) : parseFileBytes(std::move(load.bytes), load.fileName);
    if (!read.table) throw UserError(read.error.empty() ? std::string(readFailedMessage) : read.error);
    return std::move(read.table);
}

}  // namespace corvana
