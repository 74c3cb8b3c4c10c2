#include "intake/dates.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "intake/text.h"

namespace corvana {

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date (month 1..12).
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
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
    return readDigits(s, i, 2, d) > 0;
}

// optional sign, digits with optional fraction (not both sides empty), optional exponent
bool isDecimalNumber(std::string_view s) {
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t intDigits = 0, fracDigits = 0;
    while (i < s.size() && isDigit(s[i])) { ++i; ++intDigits; }
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && isDigit(s[i])) { ++i; ++fracDigits; }
    }
    if (intDigits + fracDigits == 0) return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        std::size_t expDigits = 0;
        while (i < s.size() && isDigit(s[i])) { ++i; ++expDigits; }
        if (expDigits == 0) return false;
    }
    return i == s.size();
}

// optional sign, 1+ digits, optional "." and 1+ digits, e/E, optional sign, 1+ digits
bool isScientific(std::string_view s) {
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t n = 0;
    while (i < s.size() && isDigit(s[i])) { ++i; ++n; }
    if (n == 0) return false;
    if (i < s.size() && s[i] == '.') {
        ++i;
        n = 0;
        while (i < s.size() && isDigit(s[i])) { ++i; ++n; }
        if (n == 0) return false;
    }
    if (i >= s.size() || (s[i] != 'e' && s[i] != 'E')) return false;
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    n = 0;
    while (i < s.size() && isDigit(s[i])) { ++i; ++n; }
    return n > 0 && i == s.size();
}

double parseDouble(std::string_view s) {
    const std::string copy(s);
    return std::strtod(copy.c_str(), nullptr);
}

}  // namespace

Date Date::fromCivil(long long year, long long month, long long day) {
    // Carry months into years first, then count days from the 1st.
    long long m0 = month - 1;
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
        return Date::fromCivil(two(0) * 100 + two(2), two(5), two(8));
    }
    const std::string_view t = trim(cell);
    if (t.empty()) return std::nullopt;
    long long y = 0, m = 0, d = 0;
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

bool inRange(std::string_view cell, Date start, Date end) {
    const auto d = parseCellDate(cell);
    return d && start <= *d && *d < end;
}

double roundHalfUp(double x) {
    if (!std::isfinite(x)) return x;
    const double r = std::floor(x);
    return (x - r >= 0.5) ? r + 1 : r;
}

double percentOf(double part, double whole) {
    if (!(whole > 0)) return 0;
    const double x = roundHalfUp(part / whole * 100);
    if (!std::isfinite(x)) return 0;
    return x == 0 ? 0 : x;  // no negative zero
}

double toCount(std::string_view cell) {
    std::string s;
    s.reserve(cell.size());
    for (char c : cell) {
        if (c != ',') s.push_back(c);
    }
    if (!s.empty() && s.back() == '%') s.pop_back();
    const std::string_view t = trim(s);
    if (t.empty()) return 0;
    if (!isDecimalNumber(t)) return 0;
    const double v = parseDouble(t);
    return std::isfinite(v) ? v : 0;
}

std::string plainOrderNumber(std::string_view cell) {
    const std::string_view t = trim(cell);
    if (!isScientific(t)) return std::string(t);
    const double v = parseDouble(t);
    if (!std::isfinite(v) || std::trunc(v) != v || std::fabs(v) > 9007199254740991.0) return std::string(t);
    if (v == 0) return "0";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(v));
    return buf;
}

std::string shortRangeLabel(Date first, Date last) {
    return std::to_string(first.month()) + "/" + std::to_string(first.day()) + "-" +
           std::to_string(last.month()) + "/" + std::to_string(last.day());
}

std::string fullRangeLabel(Date first, Date last) {
    return std::to_string(first.year()) + "-" + std::to_string(first.month()) + "/" +
           std::to_string(first.day()) + "-" + std::to_string(last.year()) + "-" +
           std::to_string(last.month()) + "/" + std::to_string(last.day());
}

std::string dailyReportTitle(std::string_view dateText) {
    const auto d = parseCellDate(dateText);
    if (!d) return "日报";
    return std::to_string(d->year()) + "/" + std::to_string(d->month()) + "/" + std::to_string(d->day());
}

std::string formatNumber(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    if (value == 0) return "0";
    if (std::trunc(value) == value && std::fabs(value) < 1e21) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.0f", value);
        return buf;
    }
    // Shortest digits that read back as the same number.
    char buf[40];
    int precision = 1;
    for (; precision <= 17; ++precision) {
        std::snprintf(buf, sizeof buf, "%.*e", precision - 1, value);
        if (std::strtod(buf, nullptr) == value) break;
    }
    std::string s(buf);
    const bool negative = s[0] == '-';
    if (negative) s.erase(0, 1);
    const auto ePos = s.find('e');
    const int exponent = std::atoi(s.c_str() + ePos + 1);
    std::string digits;
    for (std::size_t i = 0; i < ePos; ++i) {
        if (s[i] != '.') digits.push_back(s[i]);
    }
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    const int k = static_cast<int>(digits.size());
    const int n = exponent + 1;
    std::string out;
    if (k <= n && n <= 21) {
        out = digits + std::string(static_cast<std::size_t>(n - k), '0');
    } else if (0 < n && n <= 21) {
        out = digits.substr(0, static_cast<std::size_t>(n)) + "." + digits.substr(static_cast<std::size_t>(n));
    } else if (-6 < n && n <= 0) {
        out = "0." + std::string(static_cast<std::size_t>(-n), '0') + digits;
    } else {
        out = digits.substr(0, 1);
        if (k > 1) {
            out.push_back('.');
            out.append(digits, 1, std::string::npos);
        }
        out.append(n - 1 >= 0 ? "e+" : "e-");
        out.append(std::to_string(std::abs(n - 1)));
    }
    return negative ? "-" + out : out;
}

}  // namespace corvana
