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

// The first header, left to right, whose normalised text is `header`, as the
// table spells it; none when no header matches.
const std::string* firstNormalizedHeader(const CsvTable& table, std::string_view header) {
    for (const std::string& name : table.headers()) {
        if (normalizeHeader(name) == header) return &name;
    }
    return nullptr;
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
    const std::string* source = firstNormalizedHeader(table, OPINION_SOURCE_HEADER);
    if (!source) throw UserError(missingHeaderMessage(OPINION_SOURCE_HEADER));
    const std::string* target = firstNormalizedHeader(table, OPINION_TARGET_HEADER);
    if (!target) throw UserError(missingHeaderMessage(OPINION_TARGET_HEADER));
    // The cells under a header are those of the rightmost column of that
    // name, as the table's rows hold them (`column`).
    return {*source, *target, table.column(*source), table.column(*target)};
}

std::vector<OpinionRecord> extractOpinionRecords(const CsvTable& table) {
    const OpinionColumns columns = findOpinionColumns(table);
    // The two optional columns go by their exact header texts.
    const CsvTable::Column problemTag = table.column(OPINION_PROBLEM_TAG_HEADER);
    const CsvTable::Column serviceProcess = table.column(OPINION_SERVICE_PROCESS_HEADER);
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
    // target column (the one the rows hold under its name) receives the new
    // texts.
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
