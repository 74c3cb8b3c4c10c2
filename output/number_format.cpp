/*
 * Turns doubles into text by reworking printf output. formatNumber looks for the shortest digits
 * that survive a round trip and places the decimal point itself; groupThousands rounds to three
 * decimals, inserts commas and leaves NaN and the infinities to formatNumber.
 */
#include "output/number_format.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace corvana {

std::string formatNumber(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    // Negative zero compares equal to 0 as well, so it prints without a sign.
    if (value == 0) return "0";
    if (std::trunc(value) == value && std::fabs(value) < 1e21) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.0f", value);
        return buf;
    }
    // Shortest digits that read back as the same number.
    char buf[40];
    // Seventeen significant digits are enough to identify a double, so the search ends there at
    // the latest.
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
    // n is the decimal point's place, counted from the first digit. 1.5e-7 has digits 15 and
    // exponent -7, so n = -6 and the exponent form is used; 0.000001 has n = -5 and gets five
    // zeros after the point.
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

std::string groupThousands(double value) {
    if (!std::isfinite(value)) return formatNumber(value);
    const bool negative = value < 0;
    const double rounded = std::round(std::fabs(value) * 1000) / 1000;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.3f", rounded);
    std::string s(buf);
    std::string frac = s.substr(s.find('.') + 1);
    std::string whole = s.substr(0, s.find('.'));
    while (!frac.empty() && frac.back() == '0') frac.pop_back();
    std::string grouped;
    for (std::size_t i = 0; i < whole.size(); ++i) {
        // 1234567 takes a comma where six and where three digits remain.
        if (i && (whole.size() - i) % 3 == 0) grouped.push_back(',');
        grouped.push_back(whole[i]);
    }
    if (!frac.empty()) grouped += "." + frac;
    // -0.0001 rounds to 0, and its sign goes too, so that "-0" is not shown.
    return (negative && grouped != "0") ? "-" + grouped : grouped;
}

}  // namespace corvana
