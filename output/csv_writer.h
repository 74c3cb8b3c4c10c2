#pragma once
// Written CSV: a field is quoted only when it holds a double quote, a comma,
// a CR or an LF, and its double quotes are then doubled; fields are joined
// by commas. Line ends and the byte-order mark are the caller's.
#include <string>
#include <string_view>
#include <vector>

namespace corvana {

std::string quoteCsvField(std::string_view text);

// One line: every field quoted as needed, joined by commas, no line end.
std::string csvLine(const std::vector<std::string>& fields);

}  // namespace corvana
