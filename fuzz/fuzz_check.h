#pragma once
// The fuzzers' promise check: a broken promise is named on standard error and
// stops the run, so that libFuzzer keeps the input that broke it.
#include <cstdio>
#include <cstdlib>

namespace corvana::fuzzing {

inline void check(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "broken promise: %s\n", what);
    std::abort();
}

}  // namespace corvana::fuzzing
