// The gb18030 decoder of the web platform, written out so that the desktop and
// the WebAssembly builds turn the same bytes into the same text.
//
// The whole input is at hand, so the decoder looks ahead instead of keeping
// state between bytes. Byte by byte the rules are:
//   - 0x00..0x7F is ASCII, 0x80 is U+20AC, 0xFF is an error;
//   - 0x81..0xFE opens a sequence. With a trail 0x40..0x7E or 0x80..0xFE it is
//     a two-byte sequence (index lookup). With a trail 0x30..0x39 it is a
//     four-byte sequence lead, digit, 0x81..0xFE, digit (ranges lookup).
//   - Every failed sequence gives one U+FFFD. A failed two-byte sequence
//     whose trail is ASCII gives the trail back to be read again. A four-byte
//     sequence that breaks off at its third or fourth byte gives back
//     everything after its lead. A complete four-byte sequence that names no
//     code point, and a sequence cut off by the end of the input, are one error.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "intake/decode.h"

namespace corvana {

namespace {

#include "intake/gb18030_tables.inc"

constexpr std::uint32_t NO_CODE_POINT = 0xFFFFFFFF;
constexpr std::uint32_t REPLACEMENT = 0xFFFD;

// Code point of a four-byte pointer, or NO_CODE_POINT.
std::uint32_t rangesCodePoint(std::uint32_t pointer) {
    if ((pointer > 39419 && pointer < 189000) || pointer > 1237575) return NO_CODE_POINT;
    if (pointer >= 189000) return 0x10000 + (pointer - 189000);
    if (pointer == 7457) return 0xE7C7;
    // The last range that starts at or before the pointer.
    std::size_t lo = 0, hi = GB18030_RANGE_COUNT;  // GB18030_RANGE_POINTERS[0] == 0
    while (hi - lo > 1) {
        const std::size_t mid = (lo + hi) / 2;
        if (GB18030_RANGE_POINTERS[mid] <= pointer) lo = mid; else hi = mid;
    }
    return GB18030_RANGE_CODE_POINTS[lo] + (pointer - GB18030_RANGE_POINTERS[lo]);
}

inline bool isDigitByte(unsigned char b) { return b >= 0x30 && b <= 0x39; }
inline bool isLeadByte(unsigned char b) { return b >= 0x81 && b <= 0xFE; }

// Writes a code point as UTF-8 at w; returns the new end. Code points >= 0x80.
inline char* putUtf8(char* w, std::uint32_t c) {
    if (c < 0x800) {
        w[0] = static_cast<char>(0xC0 | (c >> 6));
        w[1] = static_cast<char>(0x80 | (c & 0x3F));
        return w + 2;
    }
    if (c < 0x10000) {
        w[0] = static_cast<char>(0xE0 | (c >> 12));
        w[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        w[2] = static_cast<char>(0x80 | (c & 0x3F));
        return w + 3;
    }
    w[0] = static_cast<char>(0xF0 | (c >> 18));
    w[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    w[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    w[3] = static_cast<char>(0x80 | (c & 0x3F));
    return w + 4;
}

}  // namespace

std::string decodeGb18030(std::string_view bytes) {
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();

    // Every input byte gives at most three output bytes (a lone 0x80 or an
    // error byte); two-byte sequences, the bulk of Chinese text, give three
    // for two. The buffer starts at 1.5 times the input and grows when needed.
    std::string out;
    out.resize(n + n / 2 + 16);
    char* w = out.data();
    char* end = out.data() + out.size();
    auto ensure = [&](std::size_t need) {
        if (static_cast<std::size_t>(end - w) >= need) return;
        const std::size_t used = static_cast<std::size_t>(w - out.data());
        std::size_t size = out.size() * 2;
        if (size < used + need) size = used + need;
        out.resize(size);
        w = out.data() + used;
        end = out.data() + out.size();
    };

    std::size_t i = 0;
    while (i < n) {
        // ASCII: single bytes directly, longer runs eight bytes at a time.
        if (s[i] < 0x80) {
            std::size_t j = i + 1;
            if (j < n && s[j] < 0x80) {
                while (j + 8 <= n) {
                    std::uint64_t word;
                    std::memcpy(&word, s + j, 8);
                    if (word & 0x8080808080808080ull) break;
                    j += 8;
                }
                while (j < n && s[j] < 0x80) ++j;
            }
            ensure(j - i + 4);
            std::memcpy(w, s + i, j - i);
            w += j - i;
            i = j;
            if (i >= n) break;
        }

        // Runs of decodable two-byte sequences, the bulk of Chinese text.
        ensure(4);
        while (i + 1 < n && end - w >= 4) {
            const unsigned lead = s[i], trail = s[i + 1];
            if (lead - 0x81u > 0x7Du || trail < 0x40 || trail == 0x7F || trail == 0xFF) break;
            const std::uint32_t cp =
                GB18030_TWO_BYTE[(lead - 0x81u) * 190u + (trail - (trail < 0x7F ? 0x40u : 0x41u))];
            if (cp == 0) break;
            w = putUtf8(w, cp);
            i += 2;
        }
        if (i >= n || s[i] < 0x80) continue;

        ensure(4);
        const unsigned char lead = s[i];
        if (lead == 0x80) {
            w = putUtf8(w, 0x20AC);
            i += 1;
            continue;
        }
        if (lead == 0xFF || i + 1 >= n) {  // not a lead, or a lead at the very end
            w = putUtf8(w, REPLACEMENT);
            i += 1;
            continue;
        }
        const unsigned char second = s[i + 1];

        if (isDigitByte(second)) {
            // Four-byte sequence: lead, digit, 0x81..0xFE, digit.
            if (i + 2 >= n) {  // cut off by the end of the input
                w = putUtf8(w, REPLACEMENT);
                i = n;
                continue;
            }
            const unsigned char third = s[i + 2];
            if (!isLeadByte(third)) {  // second and third are read again
                w = putUtf8(w, REPLACEMENT);
                i += 1;
                continue;
            }
            if (i + 3 >= n) {
                w = putUtf8(w, REPLACEMENT);
                i = n;
                continue;
            }
            const unsigned char fourth = s[i + 3];
            if (!isDigitByte(fourth)) {  // second, third and fourth are read again
                w = putUtf8(w, REPLACEMENT);
                i += 1;
                continue;
            }
            const std::uint32_t pointer = (lead - 0x81u) * 12600u + (second - 0x30u) * 1260u +
                                          (third - 0x81u) * 10u + (fourth - 0x30u);
            const std::uint32_t cp = rangesCodePoint(pointer);
            w = putUtf8(w, cp == NO_CODE_POINT ? REPLACEMENT : cp);
            i += 4;
            continue;
        }

        // Two-byte sequence.
        std::uint32_t cp = 0;
        if (second >= 0x40 && second != 0x7F && second != 0xFF) {
            const std::uint32_t pointer =
                (lead - 0x81u) * 190u + (second - (second < 0x7F ? 0x40u : 0x41u));
            cp = GB18030_TWO_BYTE[pointer];
        }
        if (cp != 0) {
            w = putUtf8(w, cp);
            i += 2;
        } else {
            // An ASCII trail is not swallowed by the error: it is read again.
            w = putUtf8(w, REPLACEMENT);
            i += second < 0x80 ? 1 : 2;
        }
    }

    out.resize(static_cast<std::size_t>(w - out.data()));
    return out;
}

}  // namespace corvana
