// The WebAssembly surface of the core, as the page and the Node tests call it.
//
// Rules of this boundary:
// - No C++ exception reaches JavaScript. Every export runs inside `guarded`,
//   which turns a UserError into the plain object {error: message}.
// - Large data stays inside the module. A parsed file is handed out as a
//   `CsvTable` handle from which JavaScript reads the file name, headers, row
//   count and single cells; the rows are never copied out as a whole. The
//   caller releases a handle with `delete()`.
// - File bytes come in as a Uint8Array (or ArrayBuffer), or as a string of
//   bytes with one character per byte (what FileReader.readAsBinaryString
//   gives). Texts go out as JavaScript strings made by `jsString`, never by
//   embind's own std::string conversion: that one decodes with a TextDecoder
//   that drops a leading U+FEFF, of the whole text and again after every
//   U+0000, so a byte-order mark would silently vanish from decoded text or
//   from a written CSV.
//
// Further screens add their exports below in the same shape: a free function
// that takes plain values or handles and returns a val built inside `guarded`
// (for example a report as a JSON string).
#include <emscripten.h>
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "intake/csv_table.h"
#include "intake/decode.h"
#include "intake/user_error.h"

using emscripten::val;

// Copies a string of bytes into the module's memory. Returns 0, having copied
// nothing usable, when a character lies above U+00FF (then the string is not
// a byte string).
EM_JS(int, corvanaCopyByteString, (emscripten::EM_VAL handle, char* out, int length), {
    var s = Emval.toValue(handle);
    for (var i = 0; i < length; ++i) {
        var c = s.charCodeAt(i);
        if (c > 255) return 0;
        HEAPU8[out + i] = c;
    }
    return 1;
});

namespace corvana::wasm {
namespace {

// UTF-8 text as a JavaScript string, every character kept.
val jsString(std::string_view text) {
    static const val decoder = [] {
        val options = val::object();
        options.set("ignoreBOM", true);
        return val::global("TextDecoder").new_(val("utf-8"), options);
    }();
    return decoder.call<val>(
        "decode", val(emscripten::typed_memory_view(text.size(),
                                                    reinterpret_cast<const unsigned char*>(text.data()))));
}

// Runs one export. A refusal of the input becomes {error: message}; any other
// failure (such as running out of memory) becomes {error: ""}, an error that
// carries no message, for which the page shows its fixed fallback text.
template <class F>
val guarded(F&& run) {
    std::string message;
    try {
        return run();
    } catch (const UserError& e) {
        message = e.what();
    } catch (const std::exception&) {
        message.clear();
    }
    val result = val::object();
    result.set("error", jsString(message));
    return result;
}

[[noreturn]] void throwTypeError(const char* message) {
    val::global("TypeError").new_(val(message)).throw_();
}

// A file's bytes copied into the module, left uninitialised before the copy
// (a file can be tens of megabytes).
class Bytes {
public:
    explicit Bytes(std::size_t size) : data_(new char[size]), size_(size) {}
    char* data() { return data_.get(); }
    std::string_view view() const { return {data_.get(), size_}; }

private:
    std::unique_ptr<char[]> data_;
    std::size_t size_;
};

// The bytes of a file as the page passes them. Anything that is neither a
// byte array nor a byte string is a programming error and raises a TypeError
// in JavaScript.
Bytes bytesOf(const val& input) {
    if (input.isString()) {
        bool ok = false;
        {
            const int length = input["length"].as<int>();
            Bytes bytes(static_cast<std::size_t>(length));
            ok = corvanaCopyByteString(input.as_handle(), bytes.data(), length) != 0;
            if (ok) return bytes;
        }
        throwTypeError("file bytes: the string holds a character above U+00FF");
    }
    val array = input;
    if (input.instanceof(val::global("ArrayBuffer"))) {
        array = val::global("Uint8Array").new_(input);
    } else if (!input.instanceof(val::global("Uint8Array"))) {
        throwTypeError("file bytes: expected a Uint8Array, an ArrayBuffer or a byte string");
    }
    const std::size_t length = array["length"].as<std::size_t>();
    Bytes bytes(length);
    // One copy, straight from the JavaScript array into the module.
    val(emscripten::typed_memory_view(length, reinterpret_cast<unsigned char*>(bytes.data())))
        .call<void>("set", array);
    return bytes;
}

// A parsed file held inside the module.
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

    // For exports that compute over loaded tables: shared, never copied.
    const std::shared_ptr<const CsvTable>& table() const { return table_; }

private:
    std::shared_ptr<const CsvTable> table_;
};

// decodeCsvBytes then parseCsv, as every upload does. Gives a CsvTable handle,
// or {error: message} when the file holds no line ("CSV文件为空").
val parseTable(const val& bytes, const std::string& fileName) {
    return guarded([&] {
        std::string text;
        {
            const Bytes raw = bytesOf(bytes);
            text = decodeCsvBytes(raw.view());
        }  // the raw bytes are freed before the table is built
        return val(TableHandle(parseCsv(text, fileName)));
    });
}

// The decoded text of a file (strict UTF-8, else gb18030).
val decodeBytes(const val& bytes) { return jsString(decodeCsvBytes(bytesOf(bytes).view())); }

}  // namespace
}  // namespace corvana::wasm

EMSCRIPTEN_BINDINGS(corvana_core) {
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
