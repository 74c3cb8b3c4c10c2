#include <array>
#include <cstring>
#include <limits>

#include "intake/csv_table.h"
#include "intake/text.h"
#include "intake/user_error.h"

namespace corvana {

namespace {

constexpr std::string_view BOM = "\xEF\xBB\xBF";

// Bytes 0x21..0x7E: printable ASCII other than the space.
inline bool isPrintableAscii(char c) { return c > 0x20 && c < 0x7F; }

inline bool isSpecial(char c) { return c == '"' || c == ',' || c == '\r' || c == '\n'; }

// True when one of the eight bytes of w is a quote, comma, CR or LF.
inline bool hasSpecialByte(std::uint64_t w) {
    constexpr std::uint64_t ones = 0x0101010101010101ull;
    constexpr std::uint64_t highs = 0x8080808080808080ull;
    auto hasZero = [](std::uint64_t v) { return (v - ones) & ~v & highs; };
    return hasZero(w ^ (ones * '"')) | hasZero(w ^ (ones * ',')) | hasZero(w ^ (ones * '\r')) |
           hasZero(w ^ (ones * '\n'));
}

// Position of the first quote, comma, CR or LF at or after i; n when none.
inline std::size_t nextSpecial(const char* p, std::size_t i, std::size_t n) {
    while (i + 8 <= n) {
        std::uint64_t w;
        std::memcpy(&w, p + i, 8);
        if (hasSpecialByte(w)) break;
        i += 8;
    }
    while (i < n && !isSpecial(p[i])) ++i;
    return i;
}

// Line feeds in the text (or lone CRs when there is no line feed): an upper
// bound of the rows still to come, so the cell list is allocated once.
std::size_t countLineBreaks(const char* p, std::size_t n) {
    auto count = [&](char c) {
        std::size_t k = 0;
        for (const char* q = p; (q = static_cast<const char*>(std::memchr(q, c, n - (q - p)))) != nullptr; ++q) ++k;
        return k;
    };
    const std::size_t lf = count('\n');
    return lf ? lf : count('\r');
}

}  // namespace

CsvTable::Column CsvTable::column(std::string_view name) const {
    for (std::size_t i = headers_.size(); i-- > 0;) {
        if (headers_[i] == name) return static_cast<Column>(i);
    }
    return NO_COLUMN;
}

std::size_t CsvTable::memoryBytes() const {
    std::size_t n = sizeof(*this) + buffer_.capacity() + cells_.capacity() * sizeof(Span) +
                    fileName_.capacity();
    for (const auto& h : headers_) n += sizeof(h) + h.capacity();
    return n;
}

CsvTable parseCsv(std::string_view text, std::string_view fileName) {
    return parseCsv(std::string(text), fileName);
}

// One forward pass. Every cell is written back into the text at the place
// where it starts: an unquoted cell is already there, and removing quotes
// only ever shortens a cell, so the write position never passes the read
// position.
CsvTable parseCsv(std::string&& text, std::string_view fileName) {
    if (text.size() >= std::numeric_limits<std::uint32_t>::max()) {
        throw UserError("CSV文件过大，无法读取");
    }
    CsvTable table;
    table.fileName_ = std::string(fileName);
    table.buffer_ = std::move(text);
    std::vector<CsvTable::Span>& cells = table.cells_;
    char* p = table.buffer_.data();
    const std::size_t n = table.buffer_.size();

    bool haveHeaders = false;
    std::size_t headerCount = 0;
    std::vector<CsvTable::Span> lineCells;  // raw cells of the header line
    bool inQuotes = false;
    bool lineNonEmpty = false;
    std::size_t cellIndex = 0;
    std::size_t rowStart = 0;

    // A leading byte-order mark is not content: it is removed from the first
    // header anyway, and a file of nothing but the mark is an empty file.
    std::size_t r = table.buffer_.compare(0, BOM.size(), BOM) == 0 ? BOM.size() : 0;
    std::size_t cellStart = r;  // where the current cell's text begins
    std::size_t w = r;          // where its next byte goes

    auto endCell = [&] {
        const std::size_t len = w - cellStart;
        if (len) lineNonEmpty = true;
        if (!haveHeaders) {
            lineCells.push_back({static_cast<std::uint32_t>(cellStart), static_cast<std::uint32_t>(len)});
        } else if (cellIndex < headerCount) {
            const std::string_view raw(p + cellStart, len);
            if (len == 0 || (isPrintableAscii(raw.front()) && isPrintableAscii(raw.back()))) {
                // No white-space character begins or ends with such a byte.
                cells.push_back({static_cast<std::uint32_t>(cellStart), static_cast<std::uint32_t>(len)});
            } else {
                const std::string_view t = trim(raw);
                cells.push_back({static_cast<std::uint32_t>(cellStart + (t.data() - raw.data())),
                                 static_cast<std::uint32_t>(t.size())});
            }
        }  // cells beyond the header count are ignored
        ++cellIndex;
    };

    auto endLine = [&] {
        if (!lineNonEmpty) {
            if (haveHeaders) cells.resize(rowStart);
        } else if (!haveHeaders) {
            table.headers_.reserve(lineCells.size());
            for (const auto& c : lineCells) table.headers_.emplace_back(trim(std::string_view(p + c.offset, c.length)));
            headerCount = table.headers_.size();
            haveHeaders = true;
            cells.reserve(headerCount * (countLineBreaks(p + r, n - r) + 1));
        } else {
            while (cells.size() < rowStart + headerCount) cells.push_back({0, 0});
        }
        lineCells.clear();
        rowStart = cells.size();
        cellIndex = 0;
        lineNonEmpty = false;
    };

    auto startCell = [&] {
        cellStart = r;
        w = r;
    };

    while (r < n) {
        if (!inQuotes) {
            const std::size_t j = nextSpecial(p, r, n);
            if (w != r) std::memmove(p + w, p + r, j - r);
            w += j - r;
            r = j;
            if (r >= n) break;
            const char c = p[r];
            if (c == '"') {
                inQuotes = true;
                ++r;
            } else if (c == ',') {
                endCell();
                ++r;
                startCell();
            } else {
                r += (c == '\r' && r + 1 < n && p[r + 1] == '\n') ? 2 : 1;
                endCell();
                endLine();
                startCell();
            }
        } else {
            const void* q = std::memchr(p + r, '"', n - r);
            const std::size_t j = q ? static_cast<std::size_t>(static_cast<const char*>(q) - p) : n;
            if (w != r) std::memmove(p + w, p + r, j - r);
            w += j - r;
            r = j;
            if (r >= n) break;
            if (r + 1 < n && p[r + 1] == '"') {
                p[w++] = '"';
                r += 2;
            } else {
                inQuotes = false;
                ++r;
            }
        }
    }
    endCell();
    endLine();

    if (!haveHeaders) throw UserError("CSV文件为空");
    return table;
}

}  // namespace corvana
