/*
 * Finds, strips and folds white space in UTF-8 text and converts between code points and bytes.
 * whiteSpaceAt decodes through nextCodePoint and asks isWhiteSpace; the trimming, removing and
 * collapsing functions step by the byte lengths found, where 0 means no white space. Bytes that
 * are not valid UTF-8 decode to U+FFFD, which is outside the set, so these functions keep them.
 * The edge table is derived from the same set and serves the quick test in text.h.
 */
#include "intake/text.h"

#include <array>

namespace corvana {

namespace {

// The one white-space set, as text.h lists it.
constexpr bool isWhiteSpace(char32_t c) {
    if (c <= 0x20) return c == 0x20 || (c >= 0x09 && c <= 0x0D);
    // This range includes U+0085, which Unicode counts as white space and this set does not.
    if (c < 0xA0) return false;
    switch (c) {
        case 0x00A0: case 0x1680: case 0x2028: case 0x2029: case 0x202F:
        case 0x205F: case 0x3000: case 0xFEFF:
            return true;
        default:
            return c >= 0x2000 && c <= 0x200A;
    }
}

// The first and last bytes of the UTF-8 forms of the white-space characters
// (all of them below U+10000).
constexpr std::array<unsigned char, 256> whiteSpaceEdges() {
    std::array<unsigned char, 256> edges{};
    for (char32_t c = 0; c < 0x10000; ++c) {
        if (!isWhiteSpace(c)) continue;
        if (c < 0x80) {
            edges[c] |= 1 | 2;
        } else if (c < 0x800) {
            edges[0xC0 | (c >> 6)] |= 1;
            edges[0x80 | (c & 0x3F)] |= 2;
        } else {
            // U+3000 is E3 80 80, so entry E3 gets 1 and entry 80 gets 2; the middle byte is never
            // at an edge. A mark is only a hint: U+3001 also begins with E3, and trim decides.
            edges[0xE0 | (c >> 12)] |= 1;
            edges[0x80 | (c & 0x3F)] |= 2;
        }
    }
    return edges;
}

}  // namespace

namespace text_detail {
extern const std::array<unsigned char, 256> WHITE_SPACE_EDGES = whiteSpaceEdges();
}  // namespace text_detail

// Needs i < s.size(), as the first byte is read without a check; the continuation bytes are
// bounds-checked by cont.
char32_t nextCodePoint(std::string_view s, std::size_t& i) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) { ++i; return b0; }
    auto cont = [&](std::size_t k) {
        return k < s.size() && (static_cast<unsigned char>(s[k]) & 0xC0) == 0x80;
    };
    // C0 and C1 are excluded because they could only begin overlong forms of ASCII.
    if (b0 >= 0xC2 && b0 <= 0xDF && cont(i + 1)) {
        char32_t c = ((b0 & 0x1Fu) << 6) | (static_cast<unsigned char>(s[i + 1]) & 0x3Fu);
        i += 2;
        return c;
    }
    if (b0 >= 0xE0 && b0 <= 0xEF && cont(i + 1) && cont(i + 2)) {
        char32_t c = ((b0 & 0x0Fu) << 12) | ((static_cast<unsigned char>(s[i + 1]) & 0x3Fu) << 6) |
                     (static_cast<unsigned char>(s[i + 2]) & 0x3Fu);
        // A refused value leaves i untouched and falls through to the error return. ED A0 80
        // computes U+D800, so its three bytes give three U+FFFD over three calls.
        if (c >= 0x800 && (c < 0xD800 || c > 0xDFFF)) { i += 3; return c; }
    }
    if (b0 >= 0xF0 && b0 <= 0xF4 && cont(i + 1) && cont(i + 2) && cont(i + 3)) {
        char32_t c = ((b0 & 0x07u) << 18) | ((static_cast<unsigned char>(s[i + 1]) & 0x3Fu) << 12) |
                     ((static_cast<unsigned char>(s[i + 2]) & 0x3Fu) << 6) |
                     (static_cast<unsigned char>(s[i + 3]) & 0x3Fu);
        if (c >= 0x10000 && c <= 0x10FFFF) { i += 4; return c; }
    }
    ++i;
    return 0xFFFD;
}

// The caller must pass a code point up to U+10FFFF that is not a surrogate; nothing here checks
// it.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

std::size_t whiteSpaceAt(std::string_view s, std::size_t i) {
    if (i >= s.size()) return 0;
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) return isWhiteSpace(b) ? 1 : 0;
    // These are the lead bytes of all non-ASCII members of the set, so most other text skips the
    // decoding. A new member with another lead byte must be added here too.
    if (b != 0xC2 && b != 0xE1 && b != 0xE2 && b != 0xE3 && b != 0xEF) return 0;
    std::size_t j = i;
    const char32_t c = nextCodePoint(s, j);
    return isWhiteSpace(c) ? j - i : 0;
}

namespace {

// Length in bytes of the white-space character that ends just before s[end], or 0.
std::size_t whiteSpaceBefore(std::string_view s, std::size_t end) {
    if (end == 0) return 0;
    const auto last = static_cast<unsigned char>(s[end - 1]);
    if (last < 0x80) return isWhiteSpace(last) ? 1 : 0;
    // Every non-ASCII white-space character is 2 or 3 bytes long.
    for (std::size_t len = 2; len <= 3; ++len) {
        if (end < len) break;
        // The length must match exactly: a try at two bytes may land on the lead of a three-byte
        // character that runs past end, which returns 3 and is rejected.
        if (whiteSpaceAt(s, end - len) == len) return len;
    }
    return 0;
}

}  // namespace

std::string_view trim(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e) {
        const std::size_t n = whiteSpaceAt(s, b);
        if (n == 0) break;
        b += n;
    }
    while (e > b) {
        const std::size_t n = whiteSpaceBefore(s, e);
        // The second test keeps e from passing b, which would make the length below wrap around.
        if (n == 0 || e - n < b) break;
        e -= n;
    }
    // The result points into the caller's bytes and is valid only as long as they are. For
    // all-blank text b has reached e, giving an empty view.
    return s.substr(b, e - b);
}

bool isBlank(std::string_view s) { return trim(s).empty(); }

std::string removeWhiteSpace(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        const std::size_t n = whiteSpaceAt(s, i);
        if (n) { i += n; continue; }
        // Copying single bytes keeps longer characters whole, because whiteSpaceAt returns 0 on a
        // continuation byte.
        out.push_back(s[i]);
        ++i;
    }
    return out;
}

std::string collapseWhiteSpace(std::string_view s) {
    // Trimming first means a run can only lie between two kept characters, so no space is written
    // at either end.
    const std::string_view t = trim(s);
    std::string out;
    out.reserve(t.size());
    std::size_t i = 0;
    bool inRun = false;
    while (i < t.size()) {
        const std::size_t n = whiteSpaceAt(t, i);
        if (n) {
            if (!inRun) out.push_back(' ');
            inRun = true;
            i += n;
            continue;
        }
        inRun = false;
        out.push_back(t[i]);
        ++i;
    }
    return out;
}

bool startsWith(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}

bool contains(std::string_view s, std::string_view needle) {
    return s.find(needle) != std::string_view::npos;
}

std::string join(const std::vector<std::string>& parts, std::string_view sep) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        // Empty parts keep their separators: "a", "" and "b" joined with "," give "a,,b".
        if (i) out.append(sep);
        out.append(parts[i]);
    }
    return out;
}

}  // namespace corvana
