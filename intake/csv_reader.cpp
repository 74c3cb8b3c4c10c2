#include <array>
#include <cstring>
#include <limits>

#include "intake/csv_table.h"
#include "intake/text.h"
#include "intake/user_error.h"

namespace corvana {

namespace {

constexpr std::array<bool, 256> makeSpecial() {
    std::array<bool, 256> t{};
    t[static_cast<unsigned char>('"')] = true;
    t[static_cast<unsigned char>(',')] = true;
    t[static_cast<unsigned char>('\r')] = true;
    t[static_cast<unsigned char>('\n')] = true;
    return t;
}
constexpr std::array<bool, 256> SPECIAL = makeSpecial();

constexpr std::string_view BOM = "\xEF\xBB\xBF";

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
    if (text.size() >= std::numeric_limits<std::uint32_t>::max()) {
        throw UserError("CSV文件过大，无法读取");
    }
    CsvTable table;
    table.fileName_ = std::string(fileName);
    std::string& buf = table.buffer_;
    std::vector<CsvTable::Span>& cells = table.cells_;
    buf.reserve(text.size());

    // A leading byte-order mark is not content: it is removed from the first
    // header anyway, and a file of nothing but the mark is an empty file.
    if (text.substr(0, BOM.size()) == BOM) text.remove_prefix(BOM.size());
    const char* p = text.data();
    const std::size_t n = text.size();

    bool haveHeaders = false;
    std::size_t headerCount = 0;
    std::vector<CsvTable::Span> lineCells;  // raw cells of the header line
    bool inQuotes = false;
    bool lineNonEmpty = false;
    std::size_t cellIndex = 0;
    std::size_t cellStart = 0;
    std::size_t lineStart = 0;
    std::size_t rowStart = 0;

    auto endCell = [&] {
        const std::size_t len = buf.size() - cellStart;
        if (len) lineNonEmpty = true;
        if (!haveHeaders) {
            lineCells.push_back({static_cast<std::uint32_t>(cellStart), static_cast<std::uint32_t>(len)});
        } else if (cellIndex < headerCount) {
            const std::string_view raw(buf.data() + cellStart, len);
            const std::string_view t = trim(raw);
            cells.push_back({static_cast<std::uint32_t>(cellStart + (t.data() - raw.data())),
                             static_cast<std::uint32_t>(t.size())});
        } else {
            buf.resize(cellStart);  // beyond the header count: ignored
        }
        ++cellIndex;
        cellStart = buf.size();
    };

    auto endLine = [&] {
        if (!lineNonEmpty) {
            buf.resize(lineStart);
            if (haveHeaders) cells.resize(rowStart);
            lineCells.clear();
        } else if (!haveHeaders) {
            table.headers_.reserve(lineCells.size());
            for (std::size_t i = 0; i < lineCells.size(); ++i) {
                const std::string_view raw(buf.data() + lineCells[i].offset, lineCells[i].length);
                table.headers_.emplace_back(trim(raw));
            }
            headerCount = table.headers_.size();
            haveHeaders = true;
            lineCells.clear();
            buf.clear();
        } else {
            while (cells.size() < rowStart + headerCount) cells.push_back({0, 0});
        }
        lineStart = buf.size();
        rowStart = cells.size();
        cellStart = buf.size();
        cellIndex = 0;
        lineNonEmpty = false;
    };

    std::size_t i = 0;
    while (i < n) {
        if (!inQuotes) {
            std::size_t j = i;
            while (j < n && !SPECIAL[static_cast<unsigned char>(p[j])]) ++j;
            buf.append(p + i, j - i);
            i = j;
            if (i >= n) break;
            const char c = p[i];
            if (c == '"') {
                inQuotes = true;
                ++i;
            } else if (c == ',') {
                endCell();
                ++i;
            } else {
                i += (c == '\r' && i + 1 < n && p[i + 1] == '\n') ? 2 : 1;
                endCell();
                endLine();
            }
        } else {
            const void* q = std::memchr(p + i, '"', n - i);
            const std::size_t j = q ? static_cast<std::size_t>(static_cast<const char*>(q) - p) : n;
            buf.append(p + i, j - i);
            i = j;
            if (i >= n) break;
            if (i + 1 < n && p[i + 1] == '"') {
                buf.push_back('"');
                i += 2;
            } else {
                inQuotes = false;
                ++i;
            }
        }
    }
    endCell();
    endLine();

    if (!haveHeaders) throw UserError("CSV文件为空");
    buf.shrink_to_fit();
    cells.shrink_to_fit();
    return table;
}

}  // namespace corvana
