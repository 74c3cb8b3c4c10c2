// The intake as the WebAssembly module offers it: decoding and parsing one
// file into a table handle. The page itself loads files through the
// workbench; these exports serve the tests and benchmarks that compare the
// module's tables with the native ones cell by cell.
#include <emscripten/bind.h>

#include <memory>
#include <string>
#include <utility>

#include "intake/csv_table.h"
#include "intake/decode.h"
#include "intake/file_bytes.h"
#include "wasm/wasm_boundary.h"

namespace corvana::wasm {
namespace {

// A parsed file held inside the module; JavaScript reads single cells from it
// and releases it with `delete()`.
class TableHandle {
public:
    explicit TableHandle(CsvTable table) : table_(std::make_shared<const CsvTable>(std::move(table))) {}

    val fileName() const { return jsString(table_->fileName()); }
    std::size_t rowCount() const { return table_->rowCount(); }
    std::size_t columnCount() const { return table_->columnCount(); }
    std::size_t memoryBytes() const { return table_->memoryBytes(); }

    val headers() const {
        val list = val::array();
        for (const std::string& h : table_->headers()) list.call<void>("push", jsString(h));
        return list;
    }

    // The column that a header name reads (the rightmost of equal names), or -1.
    int column(const std::string& name) const { return table_->column(name); }

    // The trimmed cell; empty text outside the table, as for an absent header.
    val cell(int row, int col) const {
        if (row < 0 || static_cast<std::size_t>(row) >= table_->rowCount()) return val("");
        if (col < 0 || static_cast<std::size_t>(col) >= table_->columnCount()) return val("");
        return jsString(table_->cell(static_cast<std::size_t>(row), col));
    }

private:
    std::shared_ptr<const CsvTable> table_;
};

// parseCsvFile, as every upload does: a CsvTable handle, or
// {error: message} when the file holds no line ("CSV文件为空").
val parseTable(const val& bytes, const std::string& fileName) {
    std::string raw = bytesOf(bytes);
    return guarded([&] { return val(TableHandle(parseCsvFile(TextBuffer(std::move(raw)), fileName))); });
}

// The decoded text of a file (strict UTF-8, else gb18030).
val decodeBytes(const val& bytes) { return jsString(decodeCsvBytes(bytesOf(bytes))); }

}  // namespace
}  // namespace corvana::wasm

EMSCRIPTEN_BINDINGS(corvana_intake) {
    using namespace corvana::wasm;
    emscripten::class_<TableHandle>("CsvTable")
        .property("fileName", &TableHandle::fileName)
        .property("headers", &TableHandle::headers)
        .property("rowCount", &TableHandle::rowCount)
        .property("columnCount", &TableHandle::columnCount)
        .property("memoryBytes", &TableHandle::memoryBytes)
        .function("column", &TableHandle::column)
        .function("cell", &TableHandle::cell);
    emscripten::function("parseTable", &parseTable);
    emscripten::function("decodeCsvBytes", &decodeBytes);
}
