#include "intake/file_bytes.h"

#include "intake/decode.h"

namespace corvana {

// decodeCsvBytes would give the same text for UTF-8, less the byte-order
// mark, which the parser skips itself; parsing the bytes where they lie
// spares moving or copying the whole file.
CsvTable parseCsvFile(TextBuffer&& bytes, std::string_view fileName) {
    if (isStrictUtf8(bytes.view())) return parseCsv(std::move(bytes), fileName);
    return parseCsv(decodeGb18030(bytes.view()), fileName);
}

}  // namespace corvana
