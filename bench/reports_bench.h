#pragma once
// The daily and weekly report benchmarks of corvana_bench.
#include <cstddef>
#include <filesystem>
#include <string>

#include "bench/bench_inputs.h"

namespace corvana::bench {

struct ReportsBenchOptions {
    const BenchInputs* inputs = nullptr;  // the files, made once for every benchmark
    std::size_t rows = 100000;  // rows of every call list
    int repeat = 7;             // best of this many runs
    std::filesystem::path outDir;
    std::string cli;  // corvana-report, for the end-to-end runs; empty skips them
    bool daily = true;
    bool weekly = true;
};

// Generates the inputs, writes them to outDir (where bench/wasm_bench.mjs
// reads them), prints the figures and writes them to outDir/reports_native.json.
// Returns the process exit code: 0, or 1 when something could not be done.
int runReportsBench(const ReportsBenchOptions& options);

// Writes the six inputs of the daily report to outDir (the files that the
// daily benchmark reads) and measures what bench/daily_vs_duckdb.mjs compares
// the WebAssembly build with: decode + parse of the six files natively, on one
// thread. Prints the figure and writes it to outDir/daily_intake_native.json.
// Returns the process exit code.
int runDailyIntakeBench(const ReportsBenchOptions& options);

}  // namespace corvana::bench
