#pragma once
// Bytes as lower-case hex digits, for tests that compare encoded bytes.
#include <string>
#include <string_view>

namespace corvana {

inline std::string toHex(std::string_view bytes) {
    static constexpr std::string_view DIGITS = "0123456789abcdef";
    std::string out;
    for (const unsigned char b : bytes) {
        out.push_back(DIGITS[b >> 4]);
        out.push_back(DIGITS[b & 15]);
    }
    return out;
}

}  // namespace corvana
