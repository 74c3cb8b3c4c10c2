#pragma once
// Text to gb18030 bytes, the encoding in which spreadsheet programs on a
// Chinese Windows save "CSV" files. The exact inverse of decodeGb18030.
#include <string>
#include <string_view>

namespace corvana {

// Each code point becomes the first byte sequence that decodeGb18030 turns
// into it: ASCII as one byte, the two-byte index before the four-byte forms.
// The nineteen private-use code points that no sequence decodes to (U+E5E5,
// and the eighteen whose two-byte forms decode to standard characters since
// GB18030-2022) become "?", as Windows writes a character it cannot encode.
// Invalid UTF-8 is read as U+FFFD.
std::string encodeGb18030(std::string_view utf8);

}  // namespace corvana
