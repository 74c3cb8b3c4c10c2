#pragma once
// One parsed CSV file. The cells point into the text they were read from,
// which is never written to: a quoted cell is the run of text between its
// quotes, and only a cell whose quotes stand inside its text (a doubled quote,
// say) is unquoted into a small text of the table's own. Every row holds
// exactly one cell per header, four bytes each: where the cell starts within
// its row and its length (a cell that does not fit in 16 bits of each, or
// that lies in the table's own text, is kept apart). A header name is
// resolved to its column once (`column`), after which every cell access is O(1).
// Tables are immutable after parsing; they are moved or shared, never copied.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "intake/text_buffer.h"

namespace corvana {

class CsvTable {
public:
    // A resolved header: the index of the rightmost column with that name,
    // or -1 when the table has no such header (reads as empty text).
    using Column = int;
    static constexpr Column NO_COLUMN = -1;

    CsvTable() = default;
    CsvTable(CsvTable&&) noexcept = default;
    CsvTable& operator=(CsvTable&&) noexcept = default;
    CsvTable(const CsvTable&) = delete;
    CsvTable& operator=(const CsvTable&) = delete;

    const std::string& fileName() const { return fileName_; }
    const std::vector<std::string>& headers() const { return headers_; }
    std::size_t columnCount() const { return headers_.size(); }
    std::size_t rowCount() const { return rowStarts_.size(); }

    bool hasHeader(std::string_view name) const { return column(name) != NO_COLUMN; }
    Column column(std::string_view name) const;

    // The trimmed cell of a row; empty text for NO_COLUMN.
    std::string_view cell(std::size_t row, Column col) const {
        if (col < 0) return {};
        const std::size_t i = row * headers_.size() + static_cast<std::size_t>(col);
        const Span s = cells_[i];
        if (s.offset == WIDE) return wideCell(i);
        return std::string_view(buffer_.data() + rowStarts_[row] + s.offset, s.length);
    }
    // Convenience lookup by name (resolves the header on every call).
    std::string_view cell(std::size_t row, std::string_view header) const {
        return cell(row, column(header));
    }

    // Bytes held by the table (texts, offsets and headers), for benchmarks.
    std::size_t memoryBytes() const;

private:
    friend CsvTable parseCsv(TextBuffer&& text, std::string_view fileName);
    friend class CsvTableBuilder;
    // A cell within its row; offset WIDE: the cell is in wideCells_.
    struct Span {
        std::uint16_t offset;
        std::uint16_t length;
    };
    static constexpr std::uint16_t WIDE = 0xFFFF;
    struct WideCell {
        std::size_t index;  // row * columnCount() + column
        std::uint32_t offset;  // in the buffer, or in unquoted_
        std::uint32_t length;
        bool unquoted;  // the cell's text is in unquoted_
    };
    std::string_view wideCell(std::size_t index) const;
    std::string fileName_;
    std::vector<std::string> headers_;
    TextBuffer buffer_;
    std::string unquoted_;  // cells that are no run of the buffer once their quotes are gone
    std::vector<std::uint32_t> rowStarts_;  // where each row's text begins in the buffer
    std::vector<Span> cells_;
    std::vector<WideCell> wideCells_;  // in the order of their index
};

// Turns decoded text into a table. Throws UserError("CSV文件为空") when the
// text holds no line with a non-empty raw cell. The text becomes the table's
// buffer and is only read: the cells point into it, so nothing is copied but
// the rare cell whose quotes stand inside its text.
CsvTable parseCsv(TextBuffer&& text, std::string_view fileName);
CsvTable parseCsv(std::string&& text, std::string_view fileName);
// The same on a copy of the text.
CsvTable parseCsv(std::string_view text, std::string_view fileName);
inline CsvTable parseCsv(const char* text, std::string_view fileName) {
    return parseCsv(std::string_view(text), fileName);
}

}  // namespace corvana
