#pragma once
// Calendar dates and the number readers of the reports. Pure functions:
// an unreadable cell gives no date or the number 0, never an error.
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace corvana {

// A local calendar date, held as a count of days since 1970-01-01.
class Date {
public:
    constexpr Date() = default;
    // Builds a date the way a calendar carries: month 13 is January of the
    // next year, day 0 the last day of the previous month, and so on.
    static Date fromCivil(long long year, long long month, long long day);
    static constexpr Date fromDays(std::int64_t days) { Date d; d.days_ = days; return d; }

    std::int64_t days() const { return days_; }
    int year() const;
    int month() const;  // 1..12
    int day() const;    // 1..31

    friend constexpr auto operator<=>(const Date&, const Date&) = default;

private:
    std::int64_t days_ = 0;
};

std::optional<Date> parseCellDate(std::string_view cell);
std::string formatIsoDate(Date date);
Date addDays(Date date, long long days);
// True only when the cell reads as a date and start <= date < end.
bool inRange(std::string_view cell, Date start, Date end);

// Whole-number percentage: quotient first in double precision, times 100,
// nearest whole number with halves toward +infinity; 0 when whole <= 0.
// Kept as a double: statistics cells may hold any number, and a share of
// fractional or huge counts can lie beyond every integer type.
double percentOf(double part, double whole);
// Rounds to the nearest whole number, exact halves toward +infinity.
double roundHalfUp(double x);

double toCount(std::string_view cell);
std::string plainOrderNumber(std::string_view cell);
std::string shortRangeLabel(Date first, Date last);
std::string fullRangeLabel(Date first, Date last);
std::string dailyReportTitle(std::string_view dateText);

// A number as a script would print it: integers in plain digits, other
// values in the shortest decimal form that reads back as the same number.
std::string formatNumber(double value);

}  // namespace corvana
