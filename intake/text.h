#pragma once
// The one white-space set and the one trim of the whole core, plus small
// UTF-8 helpers. Text is UTF-8 everywhere inside the core.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace corvana {

// White space: U+0009..U+000D, U+0020, U+00A0, U+1680, U+2000..U+200A,
// U+2028, U+2029, U+202F, U+205F, U+3000, U+FEFF.

// Length in bytes of the white-space character that starts at s[i], or 0.
std::size_t whiteSpaceAt(std::string_view s, std::size_t i);

std::string_view trim(std::string_view s);

namespace text_detail {
// Bit 1: some white-space character begins with this byte; bit 2: one ends with it.
extern const std::array<unsigned char, 256> WHITE_SPACE_EDGES;
}  // namespace text_detail

// A cheap test before the trim: false when the first and last bytes alone
// show that trim(s) is s itself.
inline bool mayNeedTrim(std::string_view s) {
    return !s.empty() && ((text_detail::WHITE_SPACE_EDGES[static_cast<unsigned char>(s.front())] & 1) |
                          (text_detail::WHITE_SPACE_EDGES[static_cast<unsigned char>(s.back())] & 2));
}
bool isBlank(std::string_view s);  // empty or white space only
std::string removeWhiteSpace(std::string_view s);
// Every run of white space becomes one ASCII space; then the text is trimmed.
std::string collapseWhiteSpace(std::string_view s);

// Decodes one code point at s[i]; advances i. Invalid bytes give U+FFFD and advance by one.
char32_t nextCodePoint(std::string_view s, std::size_t& i);
// Appends a code point in UTF-8.
void appendUtf8(std::string& out, char32_t c);

bool startsWith(std::string_view s, std::string_view prefix);
bool contains(std::string_view s, std::string_view needle);

// Joins texts with a separator.
std::string join(const std::vector<std::string>& parts, std::string_view sep);

}  // namespace corvana
