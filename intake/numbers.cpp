/*
 * Turns cell text into numbers and rounds percentages. The two cell readers trim the text, check
 * its shape by hand and only then call strtod, so forms that strtod alone would take, such as
 * "0x10" or "Infinity", never reach it. Results that are not finite are caught after parsing or
 * dividing: toCount and percentOf then give 0, plainOrderNumber the trimmed text.
 */
#include "intake/numbers.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "intake/text.h"

namespace corvana {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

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

// strtod needs a terminating NUL, which a string_view need not have, hence the copy. A number too
// large comes back as infinity, which callers must test for.
double parseDouble(std::string_view s) {
    const std::string copy(s);
    return std::strtod(copy.c_str(), nullptr);
}

}  // namespace

double roundHalfUp(double x) {
    if (!std::isfinite(x)) return x;
    const double r = std::floor(x);
    // Testing the fraction avoids adding 0.5 first, which would round 0.49999999999999994 up to 1.
    // For -12.5 the floor is -13 and the fraction 0.5, so the result is -12.
    return (x - r >= 0.5) ? r + 1 : r;
}

double percentOf(double part, double whole) {
    // Written as a negation so that a NaN whole gives 0 as well.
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
    // Up to 2^53 - 1 a double holds each whole number exactly; the bound also keeps the cast below
    // in range. So "1E16" stays as text.
    if (!std::isfinite(v) || std::trunc(v) != v || std::fabs(v) > 9007199254740991.0) return std::string(t);
    if (v == 0) return "0";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(v));
    return buf;
}

}  // namespace corvana
