/*
 * Makes the cells, row counts and seeds from which the sample tables are built. A generator's seed
 * depends only on the stream, the day and the part, so the same request repeats the same numbers.
 * Callers pass one generator on through their draws, so adding or reordering a draw shifts the
 * values after it.
 */
#include "samples/sample_support.h"

#include <algorithm>

#include "output/csv_writer.h"

namespace corvana::sample {

namespace {

constexpr std::uint64_t SEED = 0x43565253414D504Cull;

std::string twoDigits(int n) { return {static_cast<char>('0' + n / 10 % 10), static_cast<char>('0' + n % 10)}; }

}  // namespace

void CsvText::addRow(const std::vector<std::string>& cells) {
    text_ += csvLine(cells);
    text_ += "\r\n";
}

Rng rngFor(Stream stream, Date day, std::uint64_t part) {
    return Rng(SEED ^ (static_cast<std::uint64_t>(stream) << 48) ^ (part << 32) ^
               static_cast<std::uint64_t>(day.days()));
}

// For a positive n the result lies in 0 to n - 1: -3 % 14 is -3 in C++, and adding 14 before the
// second % gives 11.
long long floorMod(long long a, long long n) { return (a % n + n) % n; }

int rowsOfDay(Rng& rng, std::size_t rows, long long dayIndex, int low, int high) {
    if (rows == 0) return rng.between(low, high);
    const auto day = static_cast<std::size_t>(dayIndex);
    // Differences of running totals lose nothing to rounding: 100 rows give day 0 100 / 35 = 2 and
    // day 1 200 / 35 - 2 = 3.
    const std::size_t share = rows * (day + 1) / DAYS - rows * day / DAYS;
    return std::max(low, static_cast<int>(share));
}

std::string timestamp(Date day, int minuteOfDay, int second) {
    return formatIsoDate(day) + " " + twoDigits(minuteOfDay / 60) + ":" + twoDigits(minuteOfDay % 60) + ":" +
           twoDigits(second);
}

std::string recordNumber(std::string_view prefix, Date day, int serial, int width) {
    std::string digits = std::to_string(serial);
    if (static_cast<int>(digits.size()) < width) digits.insert(0, static_cast<std::size_t>(width) - digits.size(), '0');
    return std::string(prefix) + std::to_string(day.year()) + twoDigits(day.month()) + twoDigits(day.day()) + digits;
}

// The maker's code, eight letters and digits without I, O and Q, and a serial number.
std::string vehicleNumber(Rng& rng) {
    constexpr std::string_view LETTERS = "ABCDEFGHJKLMNPRSTUVWXYZ0123456789";
    std::string v = "LRQ";
    for (int i = 0; i < 8; ++i) v.push_back(rng.pick(LETTERS));
    for (int i = 0; i < 6; ++i) v.push_back(static_cast<char>('0' + rng.below(10)));
    return v;
}

}  // namespace corvana::sample
