/*
 * Picks the encoding once for the whole input, then either strips the mark or hands all the bytes
 * to the gb18030 decoder.
 */
#include "intake/decode.h"

namespace corvana {

std::string decodeCsvBytes(std::string_view bytes) {
    if (isStrictUtf8(bytes)) {
        // substr stops at the end of the input, so one shorter than the mark simply compares
        // unequal.
        if (bytes.substr(0, UTF8_BYTE_ORDER_MARK.size()) == UTF8_BYTE_ORDER_MARK) {
            bytes.remove_prefix(UTF8_BYTE_ORDER_MARK.size());
        }
        return std::string(bytes);
    }
    return decodeGb18030(bytes);
}

std::string decodeCsvBytes(std::string&& bytes) {
    if (!isStrictUtf8(bytes)) return decodeGb18030(bytes);
    if (std::string_view(bytes).substr(0, UTF8_BYTE_ORDER_MARK.size()) == UTF8_BYTE_ORDER_MARK) {
        bytes.erase(0, UTF8_BYTE_ORDER_MARK.size());
    }
    return std::move(bytes);
}

}  // namespace corvana
