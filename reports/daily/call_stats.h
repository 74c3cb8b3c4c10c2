#pragma once
// Daily call figures of the five business lines.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "intake/csv_table.h"
#include "intake/dates.h"
#include "intake/recognition.h"

namespace corvana {

struct CallStats {
    long long outbound = 0;
    long long connected = 0;
    long long connectionRate = 0;
    friend bool operator==(const CallStats&, const CallStats&) = default;
};

struct PersonCallStats {
    std::string name;
    long long outbound = 0;
    long long connected = 0;
    long long connectionRate = 0;
    friend bool operator==(const PersonCallStats&, const PersonCallStats&) = default;
};

struct DailyLineReport {
    std::string date;          // YYYY-MM-DD
    std::string mtdStartDate;  // YYYY-MM-DD
    std::string mtdEndDate;    // YYYY-MM-DD
    CallStats daily;
    CallStats mtd;
    std::vector<PersonCallStats> people;
};

enum class CountingRule { general, lowScore };

struct DailyLine {
    std::string_view label;  // "交付", ...
    std::string_view slot;   // SourceKind name, e.g. "dailyDelivery"
    void (*check)(const CsvTable&);
    const AttemptSet* attempts;
    CountingRule rule;
};

// 交付, 售后, 随手评低分, LFP电池专项回收, 故障维修 — in this order.
const std::array<DailyLine, 5>& DAILY_LINES();

// The first day of the month to date that ends on `date`: the 8th of its
// month, or of the month before when the date lies before the 8th.
Date mtdStartFor(Date date);

// One business line's figures for the date: the day, the month to date (from
// mtdStartFor) and each person of `people`
// on the day (empty names dropped, each name once). An attempt counts as an
// outbound call when it is dated in the window and its result is a contact
// result; a connected call is, under the general rule, a final success dated
// in the window, under the low-score rule an attempt whose result is
// "接通并成功回访". Throws the line check's UserError, or "请选择正确的日报日期".
DailyLineReport buildDailyLineReport(const DailyLine& line, const CsvTable& calls, std::string_view dateText,
                                     const std::vector<std::string>& people);
// The counts summed; the rate formed again from the sums.
CallStats sumCallStats(const std::vector<CallStats>& stats);
// The counts per head, halves rounded up (0 with no heads); the rate is the total's.
CallStats perCapitaStats(const CallStats& total, long long heads);

}  // namespace corvana
