#pragma once
#include <string>
#include <string_view>

#include "intake/utf8_check.h"  // isStrictUtf8, the check that picks the path

namespace corvana {

// Strict UTF-8 (one leading byte-order mark dropped); when any sequence is
// invalid, the whole input is decoded as gb18030 instead. Never fails.
std::string decodeCsvBytes(std::string_view bytes);
// The same, reusing the buffer of valid UTF-8 input instead of copying it.
std::string decodeCsvBytes(std::string&& bytes);
inline std::string decodeCsvBytes(const char* bytes) { return decodeCsvBytes(std::string_view(bytes)); }

// The byte-order mark that decodeCsvBytes drops.
inline constexpr std::string_view UTF8_BYTE_ORDER_MARK = "\xEF\xBB\xBF";

// The WHATWG gb18030 decoder: undecodable sequences become U+FFFD.
std::string decodeGb18030(std::string_view bytes);

}  // namespace corvana
