#include "intake/decode.h"
#include "intake/text.h"

namespace corvana {
// Placeholder until the table-driven decoder lands: ASCII through, the rest U+FFFD.
std::string decodeGb18030(std::string_view bytes) {
    std::string out;
    for (unsigned char b : bytes) {
        if (b < 0x80) out.push_back(static_cast<char>(b)); else appendUtf8(out, 0xFFFD);
    }
    return out;
}
}  // namespace corvana
