/*
 * Builds one CSV line from cell texts, each passing through the quoting step before it is joined.
 */
#include "output/csv_writer.h"

namespace corvana {

std::string quoteCsvField(std::string_view text) {
    if (text.find_first_of("\",\r\n") == std::string_view::npos) return std::string(text);
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"') out.push_back('"');
        out.push_back(c);
    }
    out.push_back('"');
    return out;
}

std::string csvLine(const std::vector<std::string>& fields) {
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        // An empty list and a list of one empty field both give an empty text.
        if (i) line.push_back(',');
        line += quoteCsvField(fields[i]);
    }
    return line;
}

}  // namespace corvana
