#include <algorithm>
#include <cstring>
#include <limits>
#if defined(_MSC_VER) && !defined(__clang__)
#include <intrin.h>
#endif

#include "intake/csv_blocks.h"
#include "intake/csv_table.h"
#include "intake/text.h"
#include "intake/user_error.h"

namespace corvana {

namespace {

constexpr std::string_view BOM = "\xEF\xBB\xBF";

// Line breaks sampled to size the cell list before the first data row.
constexpr std::size_t SAMPLE_BYTES = 256 * 1024;

inline int lowestBit(std::uint64_t x) {
#if defined(_MSC_VER) && !defined(__clang__)
    unsigned long i;
    _BitScanForward64(&i, x);
    return static_cast<int>(i);
#else
    return __builtin_ctzll(x);
#endif
}

// Removes a cell's quotes: writes the bytes that remain to `out` and where
// each stands in the cell to `sources`. The cell begins outside quotes; there
// a quote opens them, and inside them two quotes stand for one quote of text
// while a single quote closes them.
void unquote(std::string_view raw, std::string& out, std::vector<std::uint32_t>& sources) {
    out.clear();
    sources.clear();
    bool inside = false;
    for (std::size_t r = 0; r < raw.size(); ++r) {
        if (raw[r] != '"') {
            out.push_back(raw[r]);
            sources.push_back(static_cast<std::uint32_t>(r));
        } else if (!inside) {
            inside = true;
        } else if (r + 1 < raw.size() && raw[r + 1] == '"') {
            out.push_back('"');
            sources.push_back(static_cast<std::uint32_t>(r));
            ++r;
        } else {
            inside = false;
        }
    }
}

// The common quoted cell, quotes around a text without quotes: that text.
bool isPlainQuoted(std::string_view raw) {
    return raw.size() >= 2 && raw.front() == '"' && raw.back() == '"' &&
           raw.substr(1, raw.size() - 2).find('"') == std::string_view::npos;
}

// Line feeds in the text (or lone CRs when there is no line feed).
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

std::string_view CsvTable::wideCell(std::size_t index) const {
    const auto it = std::lower_bound(wideCells_.begin(), wideCells_.end(), index,
                                     [](const WideCell& c, std::size_t i) { return c.index < i; });
    const char* text = it->unquoted ? unquoted_.data() : buffer_.data();
    return std::string_view(text + it->offset, it->length);
}

std::size_t CsvTable::memoryBytes() const {
    std::size_t n = sizeof(*this) + buffer_.size() + unquoted_.capacity() + cells_.capacity() * sizeof(Span) +
                    rowStarts_.capacity() * sizeof(std::uint32_t) + wideCells_.capacity() * sizeof(WideCell) +
                    fileName_.capacity();
    for (const auto& h : headers_) n += sizeof(h) + h.capacity();
    return n;
}

// Collects the cells of one table as the scanner finds them: the first line
// with content gives the headers, every later line with content one row of
// exactly one cell per header.
class CsvTableBuilder {
public:
    CsvTableBuilder(CsvTable& table, const char* text, std::size_t size) : table_(table), p_(text), n_(size) {}

    // The cell text[start, end); `quoted` when it holds a quote. The common
    // case (a data cell without quotes) stays small enough to be inlined.
    void endCell(std::size_t start, std::size_t end, bool quoted) {
        if (quoted || !haveHeaders_) {
            endCellSlowly(start, end, quoted);
            return;
        }
        const std::size_t length = end - start;
        lineHasContent_ |= length != 0;
        if (cellIndex_ < headerCount_) {
            const std::string_view raw(p_ + start, length);
            if (mayNeedTrim(raw)) {
                addCell(trim(raw));
            } else {
                addCell(start, length);
            }
        }  // cells beyond the header count are ignored
        ++cellIndex_;
    }

    // The line ends before `next`, where the next line begins; a line whose
    // raw cells are all empty is no line.
    void endLine(std::size_t next) {
        std::vector<CsvTable::Span>& cells = table_.cells_;
        if (!lineHasContent_) {
            if (haveHeaders_) {
                cells.resize(rowStart_);
                while (!table_.wideCells_.empty() && table_.wideCells_.back().index >= rowStart_) {
                    if (table_.wideCells_.back().unquoted) table_.unquoted_.resize(table_.wideCells_.back().offset);
                    table_.wideCells_.pop_back();
                }
            }
        } else if (!haveHeaders_) {
            table_.headers_.reserve(lineCells_.size());
            for (const std::string& c : lineCells_) table_.headers_.emplace_back(trim(c));
            headerCount_ = table_.headers_.size();
            haveHeaders_ = true;
            // A text of blank lines would have the estimate far above the
            // rows there are: no more is set aside than half a cell per byte.
            const std::size_t rest = n_ - next;
            const std::size_t rows = std::min(expectedRows(next) + 1, rest / 2 + 1);
            cells.reserve(std::min(headerCount_ * rows, rest / 2 + headerCount_));
            table_.rowStarts_.reserve(rows);
        } else {
            cells.resize(rowStart_ + headerCount_, CsvTable::Span{0, 0});
            table_.rowStarts_.push_back(static_cast<std::uint32_t>(lineStart_));
        }
        lineCells_.clear();
        rowStart_ = cells.size();
        lineStart_ = next;
        cellIndex_ = 0;
        lineHasContent_ = false;
    }

    bool haveHeaders() const { return haveHeaders_; }

private:
    // A quoted cell points to the run of text between its quotes when it is
    // one; else its unquoted text is trimmed, and it is still a run of the
    // cell when no quote stood between its first and last byte, or else it
    // goes to the table's own text.
    [[gnu::noinline]] void endCellSlowly(std::size_t start, std::size_t end, bool quoted) {
        const std::string_view raw(p_ + start, end - start);
        std::string_view text = raw;  // untrimmed
        const bool unquoted = quoted && !isPlainQuoted(raw);
        if (unquoted) {
            unquote(raw, scratch_, sources_);
            text = scratch_;
        } else if (quoted) {
            text = raw.substr(1, raw.size() - 2);
        }
        if (!text.empty()) lineHasContent_ = true;
        if (!haveHeaders_) {
            lineCells_.emplace_back(text);
        } else if (cellIndex_ < headerCount_) {
            const std::string_view trimmed = trim(text);
            if (!unquoted) {
                addCell(trimmed);
            } else if (trimmed.empty()) {
                addCell(start, 0);
            } else {
                const auto from = static_cast<std::size_t>(trimmed.data() - scratch_.data());
                const std::size_t first = sources_[from];
                if (sources_[from + trimmed.size() - 1] - first == trimmed.size() - 1) {
                    addCell(start + first, trimmed.size());
                } else {
                    addUnquotedCell(trimmed);
                }
            }
        }
        ++cellIndex_;
    }

    void addCell(std::string_view text) { addCell(static_cast<std::size_t>(text.data() - p_), text.size()); }

    // Offsets within the row and lengths that do not fit in 16 bits go to the
    // table's list of wide cells.
    void addCell(std::size_t offset, std::size_t length) {
        const std::size_t inRow = offset - lineStart_;
        if (inRow < CsvTable::WIDE && length < CsvTable::WIDE) {
            table_.cells_.push_back({static_cast<std::uint16_t>(inRow), static_cast<std::uint16_t>(length)});
        } else {
            addWideCell(offset, length);
        }
    }

    [[gnu::noinline]] void addWideCell(std::size_t offset, std::size_t length) {
        table_.wideCells_.push_back(
            {table_.cells_.size(), static_cast<std::uint32_t>(offset), static_cast<std::uint32_t>(length), false});
        table_.cells_.push_back({CsvTable::WIDE, 0});
    }

    void addUnquotedCell(std::string_view text) {
        table_.wideCells_.push_back({table_.cells_.size(), static_cast<std::uint32_t>(table_.unquoted_.size()),
                                     static_cast<std::uint32_t>(text.size()), true});
        table_.unquoted_.append(text);
        table_.cells_.push_back({CsvTable::WIDE, 0});
    }

    // The rows still to come, judged from the line breaks near the start of
    // the rest: exact for a short text, close for a long one (the list grows
    // if they were too few).
    std::size_t expectedRows(std::size_t from) const {
        const std::size_t rest = n_ - from;
        const std::size_t sample = std::min(rest, SAMPLE_BYTES);
        const std::size_t breaks = countLineBreaks(p_ + from, sample);
        if (sample == rest) return breaks;
        return static_cast<std::size_t>(static_cast<double>(breaks) * static_cast<double>(rest) / sample * 1.02) + 16;
    }

    CsvTable& table_;
    const char* p_;
    std::size_t n_;
    bool haveHeaders_ = false;
    std::size_t headerCount_ = 0;
    std::vector<std::string> lineCells_;  // cells of the header line, unquoted
    std::string scratch_;                 // the cell being unquoted
    std::vector<std::uint32_t> sources_;  // where each of its bytes stands in the cell
    bool lineHasContent_ = false;
    std::size_t cellIndex_ = 0;
    std::size_t rowStart_ = 0;   // the line's first cell in the table's list
    std::size_t lineStart_ = 0;  // where the line begins in the text
};

CsvTable parseCsv(std::string_view text, std::string_view fileName) {
    return parseCsv(TextBuffer(std::string(text)), fileName);
}

CsvTable parseCsv(std::string&& text, std::string_view fileName) {
    return parseCsv(TextBuffer(std::move(text)), fileName);
}

// One forward pass over blocks of 64 bytes. A comma or line break outside
// quotes ends a cell; it is outside quotes when an even number of quotes
// came before it, which the masks of the block tell for all 64 bytes at
// once. The text is only read: see endCellSlowly for the cells that hold a
// quote. A CR LF pair is one line break.
CsvTable parseCsv(TextBuffer&& text, std::string_view fileName) {
    using namespace csv_blocks;
    if (text.size() >= std::numeric_limits<std::uint32_t>::max()) {
        throw UserError("CSV文件过大，无法读取");
    }
    CsvTable table;
    table.fileName_ = std::string(fileName);
    table.buffer_ = std::move(text);
    const char* p = table.buffer_.data();
    const std::size_t n = table.buffer_.size();
    CsvTableBuilder builder(table, p, n);

    // A leading byte-order mark is not content: it is removed from the first
    // header anyway, and a file of nothing but the mark is an empty file.
    const std::size_t start = table.buffer_.view().substr(0, BOM.size()) == BOM ? BOM.size() : 0;
    std::size_t cellStart = start;
    bool cellQuoted = false;     // the cell so far holds a quote
    std::uint64_t inside = 0;    // all ones when the block begins inside quotes
    char tail[BLOCK];
    for (std::size_t base = start; base < n; base += BLOCK) {
        const char* block = p + base;
        if (n - base < BLOCK) {
            std::memset(tail, 0, BLOCK);
            std::memcpy(tail, block, n - base);
            block = tail;
        }
        const ByteMasks m = classify(block);
        std::uint64_t quotedBytes = inside;
        if (m.quotes != 0) {
            quotedBytes ^= prefixParity(m.quotes);
            inside = std::uint64_t{0} - (quotedBytes >> 63);
        }
        std::uint64_t quotes = m.quotes;  // those not yet counted to a cell
        for (std::uint64_t ends = (m.commas | m.lineBreaks) & ~quotedBytes; ends != 0; ends &= ends - 1) {
            const int i = lowestBit(ends);
            const std::uint64_t before = (std::uint64_t{1} << i) - 1;
            const std::size_t at = base + static_cast<std::size_t>(i);
            const bool quoted = cellQuoted || (quotes & before) != 0;
            quotes &= ~before;
            cellQuoted = false;
            if (((m.lineBreaks >> i) & 1) == 0) {
                builder.endCell(cellStart, at, quoted);
            } else if (!(at == cellStart && at > start && p[at] == '\n' && p[at - 1] == '\r')) {
                builder.endCell(cellStart, at, quoted);
                builder.endLine(at + 1);
            }  // else the LF of a CR LF, whose CR ended the line
            cellStart = at + 1;
        }
        if (quotes != 0) cellQuoted = true;
    }
    builder.endCell(cellStart, n, cellQuoted);
    builder.endLine(n);

    if (!builder.haveHeaders()) throw UserError("CSV文件为空");
    return table;
}

}  // namespace corvana
