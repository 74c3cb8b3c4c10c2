/*
 * Reads dates from cell text, does calendar arithmetic on them and writes them out again. A date
 * is held as one count of days since 1970-01-01, so shifting and comparing are plain integer work.
 * Parsing yields a year, month and day, which daysFromCivil turns into that count; civilFromDays
 * reverses it for the accessors and for formatting. Months and days out of range are carried over,
 * not refused.
 */
#include "intake/dates.h"

#include <cstdio>
#include <string>

#include "intake/text.h"

namespace corvana {

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date (month 1..12).
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // Years run from March here, so January and February count to the year before and a leap day
    // falls at its year's end.
    y -= m <= 2;
    // Division truncates toward zero; the shift by 399 makes it round down, so year -1 lands in
    // era -1 with yoe 399.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    // Days before the month, with March as 0: April gives (153 + 2) / 5 = 31.
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era of 400 years has 146097 days; 719468 lie between 0000-03-01 and 1970-01-01.
    // 2025-11-03 gives 5 * 146097 + 9378 - 719468 = 20395.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

struct Civil {
    std::int64_t y;
    unsigned m;
    unsigned d;
};

Civil civilFromDays(std::int64_t z) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    // Leap days are taken out before dividing, else a leap year's last day would slip into the
    // next year: doe 1460 gives 1459 / 365 = 3, not 4.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    return {y + (m <= 2), m, d};
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Reads `min`..`max` ASCII digits greedily at s[i]; returns the count read.
std::size_t readDigits(std::string_view s, std::size_t i, std::size_t max, long long& value) {
    std::size_t n = 0;
    value = 0;
    while (n < max && i + n < s.size() && isDigit(s[i + n])) {
        value = value * 10 + (s[i + n] - '0');
        ++n;
    }
    return n;
}

// Moves `i` past the token only on a match; `i` must not exceed the size of `s`, or substr throws.
bool consume(std::string_view s, std::size_t& i, std::string_view token) {
    if (s.substr(i, token.size()) != token) return false;
    i += token.size();
    return true;
}

// "2025年11月3日..." → year, month, day and the length of the date part.
bool readChineseDate(std::string_view s, long long& y, long long& m, long long& d) {
    std::size_t i = 0;
    if (readDigits(s, i, 4, y) != 4) return false;
    i += 4;
    if (!consume(s, i, "年")) return false;
    const std::size_t mn = readDigits(s, i, 2, m);
    if (mn == 0) return false;
    i += mn;
    if (!consume(s, i, "月")) return false;
    const std::size_t dn = readDigits(s, i, 2, d);
    if (dn == 0) return false;
    i += dn;
    return consume(s, i, "日");
}

// "2025-11-3..." with "-" or "/" separators.
bool readDashDate(std::string_view s, long long& y, long long& m, long long& d) {
    auto sep = [&](std::size_t i) { return i < s.size() && (s[i] == '-' || s[i] == '/'); };
    std::size_t i = 0;
    if (readDigits(s, i, 4, y) != 4) return false;
    i += 4;
    if (!sep(i)) return false;
    ++i;
    const std::size_t mn = readDigits(s, i, 2, m);
    if (mn == 0) return false;
    i += mn;
    if (!sep(i)) return false;
    ++i;
    // Text after the day, such as a time, is ignored.
    return readDigits(s, i, 2, d) > 0;
}

}  // namespace

Date Date::fromCivil(long long year, long long month, long long day) {
    // Carry months into years first, then count days from the 1st.
    long long m0 = month - 1;
    // Rounds down for negative months too: month 0 has m0 -1 and carry -1, giving December of the
    // year before.
    long long carry = m0 >= 0 ? m0 / 12 : -((-m0 + 11) / 12);
    m0 -= carry * 12;
    const std::int64_t first = daysFromCivil(year + carry, static_cast<unsigned>(m0 + 1), 1);
    return fromDays(first + (day - 1));
}

int Date::year() const { return static_cast<int>(civilFromDays(days_).y); }
int Date::month() const { return static_cast<int>(civilFromDays(days_).m); }
int Date::day() const { return static_cast<int>(civilFromDays(days_).d); }

std::optional<Date> parseCellDate(std::string_view cell) {
    // Nearly every date cell starts "YYYY-MM-DD" (or with "/"); read that
    // form straight away. The general reader below gives the same date.
    if (cell.size() >= 10 && isDigit(cell[0]) && isDigit(cell[1]) && isDigit(cell[2]) && isDigit(cell[3]) &&
        (cell[4] == '-' || cell[4] == '/') && isDigit(cell[5]) && isDigit(cell[6]) &&
        (cell[7] == '-' || cell[7] == '/') && isDigit(cell[8]) && isDigit(cell[9])) {
        auto two = [&](std::size_t i) { return (cell[i] - '0') * 10 + (cell[i + 1] - '0'); };
        const int month = two(5);
        // Months 1..12 need no carrying into years; the day may still run past the month's end.
        if (month >= 1 && month <= 12) {
            return Date::fromDays(daysFromCivil(two(0) * 100 + two(2), static_cast<unsigned>(month), 1) + two(8) - 1);
        }
        return Date::fromCivil(two(0) * 100 + two(2), month, two(8));
    }
    const std::string_view t = trim(cell);
    if (t.empty()) return std::nullopt;
    long long y = 0, m = 0, d = 0;
    // Each reader sets `y`, `m` and `d` afresh, so leftovers of a failed first attempt do no harm.
    if (readChineseDate(t, y, m, d) || readDashDate(t, y, m, d)) return Date::fromCivil(y, m, d);
    return std::nullopt;
}

std::string formatIsoDate(Date date) {
    const Civil c = civilFromDays(date.days());
    char buf[48];
    std::snprintf(buf, sizeof buf, "%lld-%02u-%02u", static_cast<long long>(c.y), c.m, c.d);
    return buf;
}

Date addDays(Date date, long long days) { return Date::fromDays(date.days() + days); }

// `end` itself is excluded, and a cell without a readable date is in no range.
bool inRange(std::string_view cell, Date start, Date end) {
    const auto d = parseCellDate(cell);
    return d && start <= *d && *d < end;
}

}  // namespace corvana
