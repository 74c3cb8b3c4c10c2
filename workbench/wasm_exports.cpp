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

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "intake/csv_table.h"
#include "intake/dates.h"
#include "intake/decode.h"
#include "intake/recognition.h"
#include "intake/user_error.h"
#include "output/report_document.h"
#include "output/drawing_json.h"
#include "reports/daily/call_stats.h"
#include "reports/daily/daily_document.h"
#include "reports/daily/roster.h"
#include "reports/report_titles.h"
#include "reports/weekly/chart_drawing.h"
#include "reports/weekly/collator.h"
#include "reports/weekly/weekly_document.h"
#include "reports/weekly/weekly_figures.h"
#include "workbench/figures_json.h"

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

// ---- reports -------------------------------------------------------------------
// The reports take the tables as CsvTable handles and hand back texts: the
// figures as the same JSON text that `corvana-report daily|weekly --json`
// prints, and the report markup. Every table passes its upload slot's check
// first, exactly as the command line applies it, so that a table in the wrong
// slot is refused with the slot's message. Arguments of the wrong kind (not a
// handle, an unknown report kind, a comparison that is not a function) are
// programming errors and raise a TypeError before any work is done.

// The table behind a handle passed from JavaScript.
std::shared_ptr<const CsvTable> tableOf(const val& handle, const char* what) {
    if (!handle.instanceof(val::module_property("CsvTable"))) throwTypeError(what);
    return handle.as<TableHandle>().table();
}

// True for the weekly report kind "delivery", false for "afterSales".
bool isDeliveryKind(const std::string& kind) {
    if (kind == "delivery") return true;
    if (kind == "afterSales") return false;
    throwTypeError("weekly report kind: expected \"delivery\" or \"afterSales\"");
}

// The text ordering of the page: a JavaScript function (a, b) → number, such
// as Intl.Collator('zh-CN').compare. Only the sign of its result counts.
FunctionCollator collatorOf(const val& compare) {
    if (compare.typeOf().as<std::string>() != "function") throwTypeError("compare: expected a function");
    return FunctionCollator([compare](std::string_view a, std::string_view b) {
        const double order = compare(jsString(a), jsString(b)).as<double>();
        return order < 0 ? -1 : order > 0 ? 1 : 0;  // NaN compares equal
    });
}

val stringList(const std::vector<std::string>& texts) {
    val list = val::array();
    for (const std::string& t : texts) list.call<void>("push", jsString(t));
    return list;
}

// The daily report of one date from the roster and the five call lists (an
// array of five handles in the order 交付, 售后, 随手评低分, LFP电池专项回收,
// 故障维修). Gives {json, html}: the figures, and the export document — empty
// text when the roster has no column for the date, for then no report is
// shown (the figures still are, with attendance.found false). Refusals as
// {error}: a table that fails its slot's check, or a date that is not one.
val dailyReport(const val& rosterHandle, const val& lineHandles, const std::string& dateText) {
    const std::shared_ptr<const CsvTable> roster = tableOf(rosterHandle, "roster: expected a CsvTable");
    if (!lineHandles.isArray() || lineHandles["length"].as<int>() != 5) {
        throwTypeError("call lists: expected an array of five CsvTable handles");
    }
    std::array<std::shared_ptr<const CsvTable>, 5> calls;
    for (std::size_t i = 0; i < calls.size(); ++i) {
        calls[i] = tableOf(lineHandles[i], "call lists: expected an array of five CsvTable handles");
    }
    return guarded([&] {
        if (!isRosterTable(*roster)) throw UserError(std::string(ROSTER_SLOT_MESSAGE));
        for (std::size_t i = 0; i < calls.size(); ++i) DAILY_LINES()[i].check(*calls[i]);
        if (!parseCellDate(dateText)) throw UserError("请选择正确的日报日期");

        const std::vector<std::string> staff = rosterNames(*roster);
        DailyReport report;
        report.date = dateText;
        report.attendance = lookupAttendance(*roster, dateText);
        report.rosterPeopleCount = static_cast<long long>(staff.size());
        for (std::size_t i = 0; i < report.lines.size(); ++i) {
            report.lines[i] = buildDailyLineReport(DAILY_LINES()[i], *calls[i], dateText, staff);
        }

        val result = val::object();
        result.set("json", jsString(dailyFiguresJson(report, staff)));
        result.set("html", report.attendance.found
                               ? jsString(buildReportDocument(dailyReportTitle(dateText), renderDailyReport(report)))
                               : jsString(""));
        return result;
    });
}

// The week that the workbench proposes for a statistics table and a call list
// of the kind: {start, end} as YYYY-MM-DD, or null when there is none.
val proposeWeek(const std::string& kind, const val& statsHandle, const val& detailsHandle) {
    const bool delivery = isDeliveryKind(kind);
    const auto stats = tableOf(statsHandle, "statistics table: expected a CsvTable");
    const auto details = tableOf(detailsHandle, "call list: expected a CsvTable");
    return guarded([&] {
        const auto range = proposeWeeklyRange(
            *stats, *details, delivery ? DELIVERY_VISIT_DATE_HEADER : AFTER_SALES_VISIT_DATE_HEADER);
        if (!range) return val::null();
        val result = val::object();
        result.set("start", jsString(range->first));
        result.set("end", jsString(range->second));
        return result;
    });
}

// The weekly report of kind "delivery" or "afterSales" over the dates as
// entered (the model name counts for the delivery report only). Gives
// {json, articleHtml, barDrawing, pieDrawing}: the figures; the report
// element without its two pictures, which the page draws from the drawings
// and places itself; and the two charts as drawing operations (drawingToJson)
// for the page to replay on a canvas — pieDrawing is empty text for the
// after-sales report, which has no pie chart. Refusals as {error}.
val weeklyReport(const std::string& kind, const val& statsHandle, const val& detailsHandle,
                 const std::string& start, const std::string& end, const std::string& model) {
    const bool delivery = isDeliveryKind(kind);
    const auto stats = tableOf(statsHandle, "statistics table: expected a CsvTable");
    const auto details = tableOf(detailsHandle, "call list: expected a CsvTable");
    return guarded([&] {
        if (recognizeWeeklyTable(*stats) != WeeklyTableKind::stats) throw UserError(std::string(STATS_SLOT_MESSAGE));
        if (delivery) {
            if (recognizeWeeklyTable(*details) != WeeklyTableKind::details) {
                throw UserError(std::string(DETAILS_SLOT_MESSAGE));
            }
        } else {
            checkAfterSalesCallList(*details);
        }
        const WeeklyReport report = delivery ? computeDeliveryWeekly(*stats, *details, start, end, model)
                                             : computeAfterSalesWeekly(*stats, *details, start, end);
        val result = val::object();
        result.set("json", jsString(weeklyReportJson(report)));
        result.set("articleHtml", jsString(WeeklyReportDocument{report, {}, {}}.html()));
        result.set("barDrawing", jsString(drawingToJson(drawCategoryBarChart(report))));
        result.set("pieDrawing", jsString(delivery ? drawingToJson(drawScorePieChart(report)) : std::string()));
        return result;
    });
}

// The model names of a call list for the model field's suggestions, ordered by
// the page's comparison (Intl.Collator('zh-CN').compare).
val modelNames(const val& detailsHandle, const val& compare) {
    const auto details = tableOf(detailsHandle, "call list: expected a CsvTable");
    const FunctionCollator collator = collatorOf(compare);
    return guarded([&] { return stringList(listModelNames(*details, collator)); });
}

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
    emscripten::function("dailyReport", &dailyReport);
    emscripten::function("proposeWeeklyRange", &proposeWeek);
    emscripten::function("weeklyReport", &weeklyReport);
    emscripten::function("listModelNames", &modelNames);
}
