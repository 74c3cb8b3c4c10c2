#pragma once
// The open-feedback file: finding its Q9 column and the column for the tidied
// wording by their header names, the records sent for rewriting, the results
// that come back, and the new CSV text written from them. Pure functions.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "intake/csv_table.h"
#include "output/message_fields.h"

namespace corvana {

inline constexpr std::string_view OPINION_SOURCE_HEADER = "Q9备注/用户其他的意见和建议";
inline constexpr std::string_view OPINION_TARGET_HEADER = "修改后开放意见";
inline constexpr std::string_view OPINION_PROBLEM_TAG_HEADER = "问题标签";
inline constexpr std::string_view OPINION_SERVICE_PROCESS_HEADER = "是否服务流程类问题";

// The actions a result can carry: a new wording is proposed, the answer is
// excluded (nothing is written for it), or a person must decide.
inline constexpr std::string_view OPINION_ACTION_REWRITE = "rewrite";
inline constexpr std::string_view OPINION_ACTION_BLANK = "blank";
inline constexpr std::string_view OPINION_ACTION_REVIEW = "review";

// One data row with Q9 text, as it is sent to the rewrite service (the
// fields in the order they travel).
struct OpinionRecord {
    std::string id;           // "row-" and the row number
    long long rowNumber = 0;  // data-row index + 2: the row's line in a spreadsheet
    std::string q9;
    std::string problemTag;
    std::string serviceProcessIssue;
    bool operator==(const OpinionRecord&) const = default;
};
CORVANA_MESSAGE(OpinionRecord, id, rowNumber, q9, problemTag, serviceProcessIssue)

// One row under review: what the rewrite service gave back for a record,
// with the selection and the warnings the client adds.
struct OpinionResult {
    std::string id;
    long long rowNumber = 0;
    std::string q9;
    std::string problemTag;
    std::string action;  // "rewrite", "blank", "review", or whatever the service sent
    std::string rewrittenText;
    double confidence = 0;
    std::string reasonCode;
    std::optional<std::vector<std::string>> violations;  // absent when the service sent none
    bool selected = false;                               // written to the new CSV
    std::optional<std::string> error;                    // the row's warnings; absent: none reported
    // Members of the returned item that the client does not use, kept as
    // (name, JSON text) in their order.
    std::vector<std::pair<std::string, std::string>> extra;
    bool operator==(const OpinionResult&) const = default;
};

}  // namespace corvana

namespace corvana {

// The two columns by which the file is read and written: the first header,
// left to right, whose normalised text is the source (target) header's, as
// the table spells it, and the column the table's rows hold under that name
// (the rightmost of equal headers).
struct OpinionColumns {
    std::string sourceHeader;
    std::string targetHeader;
    CsvTable::Column source = CsvTable::NO_COLUMN;
    CsvTable::Column target = CsvTable::NO_COLUMN;
};

// The header with one leading U+FEFF removed, then trimmed.
std::string normalizeHeader(std::string_view header);

// Throws UserError naming the missing column (the source column first).
OpinionColumns findOpinionColumns(const CsvTable& table);

// Every data row with Q9 text, in row order. Throws as findOpinionColumns.
std::vector<OpinionRecord> extractOpinionRecords(const CsvTable& table);

// The new file's text: byte-order mark, CR LF between lines, every cell as
// read except the target cells of the selected results' rows.
std::string writeOpinionCsv(const CsvTable& table, const std::vector<OpinionResult>& results);

// "回访.CSV" → "回访_开放意见已整理.csv".
std::string opinionOutputFileName(std::string_view fileName);

}  // namespace corvana
