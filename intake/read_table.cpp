/*
 * Both overloads end in the TextBuffer one, which turns exceptions from parsing into a ReadTable
 * without a table.
 */
#include "intake/read_table.h"

#include <exception>
#include <utility>

#include "intake/file_bytes.h"
#include "intake/user_error.h"

namespace corvana {

ReadTable parseFileBytes(std::string&& bytes, std::string_view fileName) {
    return parseFileBytes(TextBuffer(std::move(bytes)), fileName);
}

ReadTable parseFileBytes(TextBuffer&& bytes, std::string_view fileName) {
    try {
        return {std::make_shared<const CsvTable>(parseCsvFile(std::move(bytes), fileName)), {}};
    } catch (const UserError& e) {
        return {nullptr, e.what()};
    } catch (const std::exception&) {
        // No message is passed on here, so callers must test the table, not the error.
        return {nullptr, {}};
    }
}

}  // namespace corvana
