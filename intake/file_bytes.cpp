#include "intake/file_bytes.h"

#include "intake/decode.h"

namespace corvana {

// The table of decodeCsvBytes' text: for UTF-8 that is the bytes less one
// leading byte-order mark, which are parsed where they lie instead of being
// moved or copied.
CsvTable parseCsvFile(TextBuffer&& bytes, std::string_view fileName) {
    if (!isStrictUtf8(bytes.view())) return parseCsv(decodeGb18030(bytes.view()), fileName);
    if (bytes.view().substr(0, UTF8_BYTE_ORDER_MARK.size()) == UTF8_BYTE_ORDER_MARK) {
        bytes.removePrefix(UTF8_BYTE_ORDER_MARK.size());
    }
    return parseCsv(std::move(bytes), fileName);
}

}  // namespace corvana
