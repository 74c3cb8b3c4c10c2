#pragma once
// Calendar dates as the reports read them from cells. Pure functions: an
// unreadable cell gives no date, never an error.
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

}  // namespace corvana
