// libFuzzer target: decodeCsvBytes then parseCsv on arbitrary bytes, and
// parseCsvFile, the road every file takes, on the same bytes. Besides crashes
// and sanitizer reports it stops on broken promises: the vectorised and the
// portable UTF-8 check agree, the decoded text is always valid UTF-8, valid
// UTF-8 input comes back unchanged (less one byte-order mark), the only
// refusal is the empty-file error, every header resolves to a column, and
// parseCsvFile gives the very table (or refusal) of the decoded text. The
// bytes go to parseCsvFile where the fuzzer holds them, which it checks are
// never written to.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "intake/csv_table.h"
#include "intake/decode.h"
#include "intake/file_bytes.h"
#include "intake/user_error.h"

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

volatile std::size_t sink;  // keeps the reads of every cell byte

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string text = corvana::decodeCsvBytes(bytes);
    check(corvana::isStrictUtf8(text));
    check(corvana::isStrictUtf8Portable(bytes) == corvana::isStrictUtf8(bytes));
    if (corvana::isStrictUtf8(bytes)) {
        std::string_view expected = bytes;
        if (expected.substr(0, 3) == "\xEF\xBB\xBF") expected.remove_prefix(3);
        check(text == expected);
    }

    std::string fileRefusal;
    std::optional<corvana::CsvTable> fileTable;
    try {
        fileTable.emplace(corvana::parseCsvFile(corvana::TextBuffer(bytes.data(), bytes.size(), nullptr), "fuzz.csv"));
    } catch (const corvana::UserError& e) {
        fileRefusal = e.what();
    }

    try {
        const corvana::CsvTable table = corvana::parseCsv(text, "fuzz.csv");
        check(table.columnCount() > 0);
        check(fileTable && fileTable->headers() == table.headers() && fileTable->rowCount() == table.rowCount());
        std::size_t sum = 0;
        for (const std::string& header : table.headers()) {
            check(table.column(header) != corvana::CsvTable::NO_COLUMN);
        }
        for (std::size_t row = 0; row < table.rowCount(); ++row) {
            for (std::size_t col = 0; col < table.columnCount(); ++col) {
                const auto column = static_cast<corvana::CsvTable::Column>(col);
                const std::string_view cell = table.cell(row, column);
                check(fileTable->cell(row, column) == cell);
                for (const char c : cell) sum += static_cast<unsigned char>(c);
            }
            check(table.cell(row, corvana::CsvTable::NO_COLUMN).empty());
        }
        sink = sum;
    } catch (const corvana::UserError& e) {
        check(std::strcmp(e.what(), "CSV文件为空") == 0);
        check(!fileTable && fileRefusal == e.what());
    }
    return 0;
}
