#pragma once
#include <string>
#include <string_view>

namespace corvana {

// Strict UTF-8 (one leading byte-order mark dropped); when any sequence is
// invalid, the whole input is decoded as gb18030 instead. Never fails.
std::string decodeCsvBytes(std::string_view bytes);
// The same, reusing the buffer of valid UTF-8 input instead of copying it.
std::string decodeCsvBytes(std::string&& bytes);
inline std::string decodeCsvBytes(const char* bytes) { return decodeCsvBytes(std::string_view(bytes)); }

// True when the bytes are strict UTF-8: no overlong forms, no surrogates,
// nothing above U+10FFFF, no truncated or stray continuation bytes.
bool isStrictUtf8(std::string_view bytes);

// The WHATWG gb18030 decoder: undecodable sequences become U+FFFD.
std::string decodeGb18030(std::string_view bytes);

}  // namespace corvana
