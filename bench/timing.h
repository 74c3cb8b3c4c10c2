#pragma once
// Processor-time measurement shared by the benchmarks.
#include <algorithm>
#include <chrono>

#if defined(__linux__)
#include <time.h>
#endif

namespace corvana::bench {

// Seconds of processor time of this process (wall time where that is not
// available): steadier than wall time on a machine shared with other work.
inline double processorSeconds() {
#if defined(__linux__)
    timespec ts{};
    if (clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts) == 0) return static_cast<double>(ts.tv_sec) + ts.tv_nsec * 1e-9;
#endif
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

inline double wallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The least processor time of `repeat` runs.
template <class F>
double bestSeconds(int repeat, F&& run) {
    double best = 1e300;
    for (int i = 0; i < repeat; ++i) {
        const double start = processorSeconds();
        run();
        best = std::min(best, processorSeconds() - start);
    }
    return best;
}

}  // namespace corvana::bench
