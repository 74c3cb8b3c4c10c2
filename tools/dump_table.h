#pragma once
// The canonical dump of one CSV file as the reader sees it: the JSON that the
// native fixture test and the WebAssembly fixture test both compare against.
//   {"fileName", "headers", "rowCount", "rows": [[cell, ...], ...]}
// or, when the file is refused,
//   {"fileName", "error": "<message>"}
// Rows list every cell by column position, so equal header names stay visible.
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "intake/csv_table.h"
#include "intake/file_bytes.h"
#include "intake/user_error.h"

namespace corvana {

inline nlohmann::json dumpTable(std::string_view bytes, const std::string& fileName) {
    nlohmann::json j;
    j["fileName"] = fileName;
    try {
        const CsvTable table = parseCsvFile(TextBuffer(std::string(bytes)), fileName);
        j["headers"] = table.headers();
        j["rowCount"] = table.rowCount();
        nlohmann::json rows = nlohmann::json::array();
        for (std::size_t r = 0; r < table.rowCount(); ++r) {
            nlohmann::json row = nlohmann::json::array();
            for (std::size_t c = 0; c < table.columnCount(); ++c) {
                row.push_back(std::string(table.cell(r, static_cast<CsvTable::Column>(c))));
            }
            rows.push_back(std::move(row));
        }
        j["rows"] = std::move(rows);
    } catch (const UserError& e) {
        j["error"] = e.what();
    }
    return j;
}

}  // namespace corvana
