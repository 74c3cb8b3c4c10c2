#pragma once
// The number readers of the reports and their one rounding rule. Pure
// functions: an unreadable cell gives the number 0, never an error.
#include <string>
#include <string_view>

namespace corvana {

// A count read from a cell: every "," and one trailing "%" dropped, the rest
// trimmed and read as a plain decimal number (optional sign, fraction,
// exponent); 0 for anything else, also for a number beyond a double.
double toCount(std::string_view cell);

// Whole-number percentage: quotient first in double precision, times 100,
// nearest whole number with halves toward +infinity; 0 when whole <= 0.
// Kept as a double: statistics cells may hold any number, and a share of
// fractional or huge counts can lie beyond every integer type.
double percentOf(double part, double whole);
// Rounds to the nearest whole number, exact halves toward +infinity.
double roundHalfUp(double x);

// An order number that a spreadsheet turned into scientific notation
// ("1.23456789012E+11") back in plain digits when it is a whole number up to
// 2^53 - 1; every other cell trimmed and otherwise as it is.
std::string plainOrderNumber(std::string_view cell);

}  // namespace corvana
