/*
 * Each draw, be it an index, a percentage test or a list pick, advances one shared state once, so
 * the seed and the order of calls fix every value.
 */
#pragma once
// The benchmarks' deterministic random numbers (splitmix64).
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>

namespace corvana::bench {

class Rng {
public:
    explicit Rng(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next() {  // splitmix64
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // n must not be 0, so pick needs a non-empty list.
    std::size_t below(std::size_t n) { return static_cast<std::size_t>(next() % n); }
    // Draws 0 to 99: 0 percent never holds, 100 always does.
    bool chance(unsigned percent) { return below(100) < percent; }
    template <class List>
    std::string_view pick(const List& list) { return list[below(std::size(list))]; }

private:
    std::uint64_t state_;
};

}  // namespace corvana::bench
