// The open-feedback file: its two columns, the records, the write-back and
// the new file's name.
#include "opinions/opinion_records.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "intake/text.h"
#include "intake/user_error.h"
#include "output/csv_writer.h"

namespace corvana {

namespace {

constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";  // U+FEFF
constexpr std::string_view LINE_END = "\r\n";
constexpr std::string_view OUTPUT_SUFFIX = "_开放意见已整理.csv";

// The first column, left to right, whose normalised header is `header`.
CsvTable::Column firstNormalizedColumn(const CsvTable& table, std::string_view header) {
    const std::vector<std::string>& headers = table.headers();
    for (std::size_t i = 0; i < headers.size(); ++i) {
        if (normalizeHeader(headers[i]) == header) return static_cast<CsvTable::Column>(i);
    }
    return CsvTable::NO_COLUMN;
}

// The first column whose header is exactly `header`. Where a file repeats a
// header, every rule of this file reads its first column, as it does the Q9
// column's.
CsvTable::Column firstExactColumn(const CsvTable& table, std::string_view header) {
    const std::vector<std::string>& headers = table.headers();
    for (std::size_t i = 0; i < headers.size(); ++i) {
        if (headers[i] == header) return static_cast<CsvTable::Column>(i);
    }
    return CsvTable::NO_COLUMN;
}

std::string missingHeaderMessage(std::string_view header) {
    return "未找到\u201C" + std::string(header) + "\u201D表头";
}

bool endsWithCsvInAnyCase(std::string_view name) {
    constexpr std::string_view ending = ".csv";
    if (name.size() < ending.size()) return false;
    const std::string_view tail = name.substr(name.size() - ending.size());
    for (std::size_t i = 0; i < ending.size(); ++i) {
        char c = tail[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != ending[i]) return false;
    }
    return true;
}

}  // namespace

std::string normalizeHeader(std::string_view header) {
    if (startsWith(header, BYTE_ORDER_MARK)) header.remove_prefix(BYTE_ORDER_MARK.size());
    return std::string(trim(header));
}

OpinionColumns findOpinionColumns(const CsvTable& table) {
    OpinionColumns columns;
    columns.source = firstNormalizedColumn(table, OPINION_SOURCE_HEADER);
    if (columns.source == CsvTable::NO_COLUMN) throw UserError(missingHeaderMessage(OPINION_SOURCE_HEADER));
    columns.target = firstNormalizedColumn(table, OPINION_TARGET_HEADER);
    if (columns.target == CsvTable::NO_COLUMN) throw UserError(missingHeaderMessage(OPINION_TARGET_HEADER));
    columns.sourceHeader = table.headers()[static_cast<std::size_t>(columns.source)];
    columns.targetHeader = table.headers()[static_cast<std::size_t>(columns.target)];
    return columns;
}

std::vector<OpinionRecord> extractOpinionRecords(const CsvTable& table) {
    const OpinionColumns columns = findOpinionColumns(table);
    // The two optional columns go by their exact header texts.
    const CsvTable::Column problemTag = firstExactColumn(table, OPINION_PROBLEM_TAG_HEADER);
    const CsvTable::Column serviceProcess = firstExactColumn(table, OPINION_SERVICE_PROCESS_HEADER);
    std::vector<OpinionRecord> records;
    for (std::size_t row = 0; row < table.rowCount(); ++row) {
        const std::string_view q9 = trim(table.cell(row, columns.source));
        if (q9.empty()) continue;
        // Every data row counts, with or without Q9 text: the number the row
        // carries in a spreadsheet whose first line is the header.
        const long long rowNumber = static_cast<long long>(row) + 2;
        records.push_back({"row-" + std::to_string(rowNumber), rowNumber, std::string(q9),
                           std::string(trim(table.cell(row, problemTag))),
                           std::string(trim(table.cell(row, serviceProcess)))});
    }
    return records;
}

std::string writeOpinionCsv(const CsvTable& table, const std::vector<OpinionResult>& results) {
    const OpinionColumns columns = findOpinionColumns(table);
    const std::size_t rows = table.rowCount();
    // The new target text of each data row (by index), from the selected
    // results; a later result for the same row replaces an earlier one. A
    // row number outside the table matches no row.
    std::vector<const OpinionResult*> chosen(rows, nullptr);
    for (const OpinionResult& result : results) {
        if (!result.selected) continue;
        const long long index = result.rowNumber - 2;
        if (index < 0 || static_cast<unsigned long long>(index) >= rows) continue;
        chosen[static_cast<std::size_t>(index)] = &result;
    }

    const std::vector<std::string>& headers = table.headers();
    std::string out(BYTE_ORDER_MARK);
    for (std::size_t col = 0; col < headers.size(); ++col) {
        if (col) out.push_back(',');
        out += quoteCsvField(normalizeHeader(headers[col]));
    }
    // Every column is written from its own cells, by index, so a file that
    // repeats a header keeps each of those columns as it was; only the
    // target column (the first of its name) receives the new texts.
    const std::size_t target = static_cast<std::size_t>(columns.target);
    for (std::size_t row = 0; row < rows; ++row) {
        out += LINE_END;
        for (std::size_t col = 0; col < headers.size(); ++col) {
            if (col) out.push_back(',');
            if (col == target && chosen[row]) {
                out += quoteCsvField(trim(chosen[row]->rewrittenText));
            } else {
                out += quoteCsvField(table.cell(row, static_cast<CsvTable::Column>(col)));
            }
        }
    }
    return out;
}

std::string opinionOutputFileName(std::string_view fileName) {
    if (endsWithCsvInAnyCase(fileName)) fileName.remove_suffix(4);
    return std::string(fileName) + std::string(OUTPUT_SUFFIX);
}

}  // namespace corvana
