#pragma once
// A realistic delivery call list for the benchmarks: the sixteen columns of
// the delivery call list, Chinese text, dates and numbers, some quoted cells
// (commas, doubled quotes, line breaks). Deterministic for a given seed. The
// same file comes out twice: UTF-8 with a byte-order mark, and gb18030.
#include <cstddef>
#include <cstdint>
#include <string>

namespace corvana::bench {

struct CallListFiles {
    std::string utf8;     // with a leading byte-order mark
    std::string gb18030;  // the same text, without a mark
};

CallListFiles makeCallList(std::size_t rows, std::uint64_t seed);

}  // namespace corvana::bench
