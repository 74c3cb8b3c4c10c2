#include "reports/daily/call_stats.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <unordered_map>
#include <utility>

#include "intake/dates.h"
#include "intake/numbers.h"
#include "intake/source_headers.h"
#include "intake/user_error.h"

namespace corvana {

const std::array<DailyLine, 5>& DAILY_LINES() {
    static const std::array<DailyLine, 5> lines{{
        {"交付", "dailyDelivery", &checkDailyDelivery, &THREE_ATTEMPTS, CountingRule::general},
        {"售后", "dailyAfterSales", &checkDailyAfterSales, &FOUR_ATTEMPTS, CountingRule::general},
        {"随手评低分", "dailyLowScore", &checkDailyLowScore, &TWO_ATTEMPTS, CountingRule::lowScore},
        {"LFP电池专项回收", "dailyLfp", &checkDailyLfp, &FOUR_ATTEMPTS, CountingRule::general},
        {"故障维修", "dailyFaultRepair", &checkDailyFaultRepair, &THREE_ATTEMPTS, CountingRule::general},
    }};
    return lines;
}

namespace {

// A calendar day as a count of days; NO_DAY lies before every window.
using DayKey = std::int64_t;
constexpr DayKey NO_DAY = std::numeric_limits<DayKey>::min();

inline DayKey cellDay(std::string_view cell) {
    if (cell.empty()) return NO_DAY;  // cells come trimmed; most later attempts are empty
    const std::optional<Date> date = parseCellDate(cell);
    return date ? date->days() : NO_DAY;
}

// A half-open window of days: start inside, end outside.
struct Window {
    DayKey start;
    DayKey end;
    Window(Date s, Date e) : start(s.days()), end(e.days()) {}
    bool holds(DayKey d) const { return start <= d && d < end; }
};

// The rate of two row counts: bounded by the row count times 100, so it always
// fits a whole number.
long long wholePercent(long long part, long long whole) {
    return static_cast<long long>(percentOf(static_cast<double>(part), static_cast<double>(whole)));
}

struct Counts {
    long long outbound = 0;
    long long connected = 0;
    void add(const Counts& o) {
        outbound += o.outbound;
        connected += o.connected;
    }
    bool isZero() const { return outbound == 0 && connected == 0; }
    CallStats stats() const {
        return {outbound, connected, wholePercent(connected, outbound)};
    }
};

// The columns one count reads, resolved once per table.
struct LineColumns {
    CsvTable::Column agent = CsvTable::NO_COLUMN;
    CsvTable::Column finalSuccess = CsvTable::NO_COLUMN;
    std::vector<std::pair<CsvTable::Column, CsvTable::Column>> attempts;  // time, result
};

CsvTable::Column columnOf(const CsvTable& table, std::string_view header) {
    return header.empty() ? CsvTable::NO_COLUMN : table.column(header);
}

LineColumns resolveColumns(const CsvTable& calls, const AttemptSet& attempts, CountingRule rule) {
    LineColumns cols;
    cols.agent = calls.column(AGENT_HEADER);
    if (rule == CountingRule::general) cols.finalSuccess = calls.column(FINAL_SUCCESS_TIME_HEADER);
    cols.attempts.reserve(attempts.size());
    for (const auto& a : attempts) {
        cols.attempts.emplace_back(columnOf(calls, findHeader(calls, a.time)),
                                   columnOf(calls, findHeader(calls, a.result)));
    }
    return cols;
}

// Counts one row into up to two windows at once (the day lies inside the month
// to date, so a report needs both). Each date cell and each result cell of the
// row is read once.
//   general rule: outbound = attempts dated in the window whose result is a
//                 contact result; connected = the row's final success dated in it.
//   low-score rule: outbound as above; connected = those attempts whose result
//                 is "接通并成功回访".
template <std::size_t N>
void countRow(const CsvTable& calls, std::size_t row, const LineColumns& cols, CountingRule rule,
              const std::array<Window, N>& windows, std::array<Counts, N>& out) {
    for (const auto& [timeCol, resultCol] : cols.attempts) {
        if (timeCol == CsvTable::NO_COLUMN) continue;
        const DayKey when = cellDay(calls.cell(row, timeCol));
        if (when == NO_DAY) continue;
        int result = -2;  // not read yet
        for (std::size_t w = 0; w < N; ++w) {
            if (!windows[w].holds(when)) continue;
            if (result == -2) result = contactResultIndex(calls.cell(row, resultCol));
            if (result < 0) break;
            ++out[w].outbound;
            if (rule == CountingRule::lowScore && result == 0) ++out[w].connected;
        }
    }
    if (rule == CountingRule::general && cols.finalSuccess != CsvTable::NO_COLUMN) {
        const DayKey success = cellDay(calls.cell(row, cols.finalSuccess));
        for (std::size_t w = 0; w < N; ++w) {
            if (windows[w].holds(success)) ++out[w].connected;
        }
    }
}

}  // namespace

Date mtdStartFor(Date date) {
    if (date.day() >= 8) return Date::fromCivil(date.year(), date.month(), 8);
    if (date.month() == 1) return Date::fromCivil(date.year() - 1, 12, 8);
    return Date::fromCivil(date.year(), date.month() - 1, 8);
}

// One pass over the call list gives the day, the month to date and every
// person's day figures: each row's day contribution is counted once, added to
// the line and to the person named in its "回访人" cell, if that person is on
// the people list. Agents off the list count for the line only.
DailyLineReport buildDailyLineReport(const DailyLine& line, const CsvTable& calls, std::string_view dateText,
                                     const std::vector<std::string>& people) {
    line.check(calls);
    const std::optional<Date> date = parseCellDate(dateText);
    if (!date) throw UserError("请选择正确的日报日期");
    const Date dayEnd = addDays(*date, 1);
    const Date mtdStart = mtdStartFor(*date);

    DailyLineReport report;
    report.date = formatIsoDate(*date);
    report.mtdStartDate = formatIsoDate(mtdStart);
    report.mtdEndDate = report.date;

    // People: empty names dropped, each name once at its first appearance.
    std::unordered_map<std::string_view, std::size_t> personIndex;
    std::vector<Counts> personCounts;
    for (const auto& name : people) {
        if (name.empty()) continue;
        if (personIndex.emplace(name, report.people.size()).second) {
            report.people.push_back(PersonCallStats{name, 0, 0, 0});
        }
    }
    personCounts.resize(report.people.size());

    const LineColumns cols = resolveColumns(calls, *line.attempts, line.rule);
    enum { DAY = 0, MTD = 1 };
    const std::array<Window, 2> windows{{{*date, dayEnd}, {mtdStart, dayEnd}}};
    Counts day, mtd;
    for (std::size_t row = 0; row < calls.rowCount(); ++row) {
        std::array<Counts, 2> rowCounts{};
        countRow(calls, row, cols, line.rule, windows, rowCounts);
        mtd.add(rowCounts[MTD]);
        if (rowCounts[DAY].isZero()) continue;
        day.add(rowCounts[DAY]);
        if (personIndex.empty()) continue;
        const auto it = personIndex.find(calls.cell(row, cols.agent));
        if (it != personIndex.end()) personCounts[it->second].add(rowCounts[DAY]);
    }

    report.daily = day.stats();
    report.mtd = mtd.stats();
    for (std::size_t i = 0; i < report.people.size(); ++i) {
        const CallStats s = personCounts[i].stats();
        report.people[i].outbound = s.outbound;
        report.people[i].connected = s.connected;
        report.people[i].connectionRate = s.connectionRate;
    }
    return report;
}

CallStats sumCallStats(const std::vector<CallStats>& stats) {
    Counts total;
    for (const auto& s : stats) total.add({s.outbound, s.connected});
    return total.stats();
}

CallStats perCapitaStats(const CallStats& total, long long heads) {
    auto average = [heads](long long value) -> long long {
        if (heads == 0) return 0;
        return static_cast<long long>(roundHalfUp(static_cast<double>(value) / static_cast<double>(heads)));
    };
    return {average(total.outbound), average(total.connected),
            wholePercent(total.connected, total.outbound)};
}

}  // namespace corvana
