#include "intake/recognition.h"

#include <string>

#include "intake/text.h"
#include "intake/user_error.h"

namespace corvana {

namespace {

// Whether `cell` with all white space removed is exactly `target` (which holds
// none). Walks the cell the way removeWhiteSpace does, without building a copy.
bool equalsWithoutWhiteSpace(std::string_view cell, std::string_view target) {
    std::size_t i = 0, j = 0;
    while (i < cell.size()) {
        const std::size_t n = whiteSpaceAt(cell, i);
        if (n) {
            i += n;
            continue;
        }
        if (j >= target.size() || cell[i] != target[j]) return false;
        ++i;
        ++j;
    }
    return j == target.size();
}

bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// One or two ASCII digits at s[i]; advances i.
bool readOneOrTwoDigits(std::string_view s, std::size_t& i) {
    std::size_t n = 0;
    while (i < s.size() && isAsciiDigit(s[i]) && n < 3) {
        ++i;
        ++n;
    }
    return n == 1 || n == 2;
}

bool consume(std::string_view s, std::size_t& i, std::string_view token) {
    if (s.substr(i, token.size()) != token) return false;
    i += token.size();
    return true;
}

// A roster day header: 11月3日, 03月05日 — digits, 月, digits, 日 and nothing else.
bool isMonthDayHeader(std::string_view h) {
    std::size_t i = 0;
    return readOneOrTwoDigits(h, i) && consume(h, i, "月") && readOneOrTwoDigits(h, i) &&
           consume(h, i, "日") && i == h.size();
}

std::string missingMessage(std::string_view prefix, const std::vector<std::string>& missing) {
    return std::string(prefix) + join(missing, "、");
}

template <std::size_t N>
std::vector<std::string> missingHeaders(const CsvTable& table, const std::array<std::string_view, N>& list) {
    std::vector<std::string> missing;
    for (const auto h : list) {
        if (!table.hasHeader(h)) missing.emplace_back(h);
    }
    return missing;
}

// The missing columns of a daily call list; attempt columns are named by number.
std::vector<std::string> missingCallListColumns(const CsvTable& table, const AttemptSet& attempts,
                                                bool needsFinalSuccess) {
    std::vector<std::string> missing;
    if (!table.hasHeader(AGENT_HEADER)) missing.emplace_back(AGENT_HEADER);
    if (needsFinalSuccess && !table.hasHeader(FINAL_SUCCESS_TIME_HEADER)) missing.emplace_back(FINAL_SUCCESS_TIME_HEADER);
    for (std::size_t k = 0; k < attempts.size(); ++k) {
        const std::string number = std::to_string(k + 1);
        if (findHeader(table, attempts[k].time).empty()) missing.push_back(number + "呼时间");
        if (findHeader(table, attempts[k].result).empty()) missing.push_back(number + "呼接通情况");
    }
    return missing;
}

}  // namespace

int contactResultIndex(std::string_view cell) {
    // Result cells are read for every attempt of every row; most hold a result
    // as it is, so compare whole texts first. The walk around white space
    // stops at the first byte that differs.
    for (std::size_t k = 0; k < CONTACT_RESULTS.size(); ++k) {
        if (cell == CONTACT_RESULTS[k]) return static_cast<int>(k);
    }
    for (std::size_t k = 0; k < CONTACT_RESULTS.size(); ++k) {
        if (equalsWithoutWhiteSpace(cell, CONTACT_RESULTS[k])) return static_cast<int>(k);
    }
    return -1;
}

std::string_view findHeader(const CsvTable& table, const std::vector<std::string_view>& alternatives) {
    for (const auto name : alternatives) {
        if (table.hasHeader(name)) return name;
    }
    return {};
}

bool isRosterTable(const CsvTable& table) {
    bool hasName = false, hasDay = false;
    for (const auto& h : table.headers()) {
        if (h == ROSTER_NAME_HEADER) hasName = true;
        else if (isMonthDayHeader(h)) hasDay = true;
    }
    return hasName && hasDay;
}

namespace {

// A daily call list of the given attempts, named by `label` in the message.
void checkDailyCallList(const CsvTable& table, const AttemptSet& attempts, std::string_view label) {
    const auto missing = missingCallListColumns(table, attempts, true);
    if (!missing.empty()) {
        throw UserError(missingMessage("无法识别" + std::string(label) + "日报数据源，缺少：", missing));
    }
}

}  // namespace

void checkDailyDelivery(const CsvTable& table) { checkDailyCallList(table, THREE_ATTEMPTS, "交付"); }
void checkDailyAfterSales(const CsvTable& table) { checkDailyCallList(table, FOUR_ATTEMPTS, "售后"); }
void checkDailyLfp(const CsvTable& table) { checkDailyCallList(table, FOUR_ATTEMPTS, "LFP电池专项回收"); }
void checkDailyFaultRepair(const CsvTable& table) { checkDailyCallList(table, THREE_ATTEMPTS, "故障维修"); }

// The low-score list is counted by its attempts alone and needs no final-success column.
void checkDailyLowScore(const CsvTable& table) {
    const auto missing = missingCallListColumns(table, TWO_ATTEMPTS, false);
    if (!missing.empty()) throw UserError(missingMessage("无法识别随手评低分日报数据源，缺少：", missing));
}

// A table carrying every statistics header is a statistics table, whatever else it holds.
WeeklyTableKind recognizeWeeklyTable(const CsvTable& table) {
    const auto missingStats = missingHeaders(table, STATS_HEADERS);
    if (missingStats.empty()) return WeeklyTableKind::stats;
    const auto missingDetails = missingHeaders(table, DELIVERY_DETAIL_HEADERS);
    if (missingDetails.empty()) return WeeklyTableKind::details;
    throw UserError("无法识别文件。统计表缺少：" + join(missingStats, "、") + "；回访清单缺少：" +
                    join(missingDetails, "、"));
}

void checkAfterSalesCallList(const CsvTable& table) {
    const auto missing = missingHeaders(table, AFTER_SALES_DETAIL_HEADERS);
    if (!missing.empty()) throw UserError(missingMessage("无法识别售后回访清单，缺少：", missing));
}

}  // namespace corvana
