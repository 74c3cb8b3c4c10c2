#pragma once
// The one place that prints numbers: plain in report documents, grouped by
// thousands on screen.
#include <string>

namespace corvana {

// A number as a script would print it: integers in plain digits, other
// values in the shortest decimal form that reads back as the same number
// (12.5, 0.30000000000000004, 1e+21, "NaN", "Infinity").
std::string formatNumber(double value);

// 12345 → "12,345", for figures and counts alike; fractions keep up to three
// decimals (1000.5 → "1,000.5").
std::string groupThousands(double value);

}  // namespace corvana
