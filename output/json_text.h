#pragma once
// What every JSON text of the core has in common: fields in the order they
// are set, numbers in one form, and one compact line of text. The one header
// that brings in the JSON library; the writers of figures and drawings
// include it in their .cpp files only.
#include <nlohmann/json.hpp>
#include <string>

namespace corvana {

using Json = nlohmann::ordered_json;

// A whole number (up to 2^53 - 1 in size) as an integer, any other number in
// its shortest form: 12, 39.75, 7.692307692307692e+21.
Json jsonNumber(double value);

// The compact one-line text; bytes that are not UTF-8 (which only arguments
// can carry) come out as U+FFFD.
std::string jsonText(const Json& json);

}  // namespace corvana
