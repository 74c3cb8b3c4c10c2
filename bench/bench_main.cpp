// corvana_bench: the intake, and the daily and weekly reports.
//
// The inputs of every benchmark are the sample files of one day with 100,000
// rows in every call list (bench/bench_inputs.h), made once.
//
// Intake: how fast the intake reads a large call list, and how much memory
// the parsed table takes. Takes the weekly delivery call list of the inputs
// (UTF-8 with a mark, and the same text in gb18030 as a spreadsheet saves
// plain "CSV"), then measures decodeCsvBytes + parseCsv against a
// memory-bound floor (counting line feeds with memchr over the same bytes),
// the table's size and the peak growth of the resident set.
//
// Reports: see bench/reports_bench.cpp.
//
// --only daily-intake writes the six inputs of the daily report and measures
// their decoding and parsing, for bench/daily_vs_duckdb.mjs (see
// bench/reports_bench.h).
//
// Writes the generated files and the figures to the output folder
// (build/bench by default), where bench/wasm_bench.mjs reads them to time the
// WebAssembly build on the same bytes.
//
//   corvana_bench [--rows N] [--repeat N] [--out DIR] [--only intake|daily|weekly|reports|daily-intake]
//                 [--cli PATH-OF-corvana-report | --no-cli]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#if defined(__linux__)
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#endif

#include "bench/bench_inputs.h"
#include "bench/reports_bench.h"
#include "bench/timing.h"
#include "intake/csv_table.h"
#include "intake/decode.h"
#include "intake/gb18030_encoder.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr double MB = 1e6;
constexpr double TARGET_MB_PER_S = 400.0;
constexpr double TARGET_MEMORY_RATIO = 3.0;

using corvana::bench::bestSeconds;

std::size_t countLineFeeds(const std::string& bytes) {
    std::size_t count = 0;
    const char* p = bytes.data();
    const char* end = p + bytes.size();
    while ((p = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p))))) {
        ++count;
        ++p;
    }
    return count;
}

// A value of /proc/self/status in kB, or -1.
long statusKb(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::size_t n = std::strlen(key);
    while (std::getline(in, line)) {
        if (line.compare(0, n, key) == 0 && line.size() > n && line[n] == ':') return std::atol(line.c_str() + n + 1);
    }
    return -1;
}

// Resets the peak resident set to the current one; false where unsupported.
bool resetPeakRss() {
    std::ofstream out("/proc/self/clear_refs");
    return static_cast<bool>(out << "5");
}

struct Figures {
    double bytes = 0;
    double floorSeconds = 0;
    double decodeSeconds = 0;
    double parseSeconds = 0;
    std::size_t rows = 0;
    std::size_t tableBytes = 0;
    double coldSeconds = -1;  // first run in a fresh process, page faults included
    long peakRssGrowthKb = -1;
    double total() const { return decodeSeconds + parseSeconds; }
};

// The first decode + parse in a fresh process: its time (with the page
// faults of fresh memory) and how far it raises the peak resident set. Runs
// in a child process, so that nothing freed earlier is reused.
void measureCold(const std::string& bytes, Figures& f) {
#if defined(__linux__)
    int fds[2];
    if (pipe(fds) != 0) return;
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        double result[2] = {-1, -1};
        if (resetPeakRss()) {
            const long before = statusKb("VmRSS");
            const auto start = Clock::now();
            {
                const corvana::CsvTable table = corvana::parseCsv(corvana::decodeCsvBytes(bytes), "calls.csv");
                result[0] = std::chrono::duration<double>(Clock::now() - start).count();
            }
            result[1] = static_cast<double>(statusKb("VmHWM") - before);
        }
        const bool ok = write(fds[1], result, sizeof result) == static_cast<ssize_t>(sizeof result);
        _exit(ok ? 0 : 1);
    }
    close(fds[1]);
    double result[2] = {-1, -1};
    if (child > 0) {
        if (read(fds[0], result, sizeof result) != static_cast<ssize_t>(sizeof result)) result[0] = result[1] = -1;
        waitpid(child, nullptr, 0);
    }
    close(fds[0]);
    f.coldSeconds = result[0];
    f.peakRssGrowthKb = static_cast<long>(result[1]);
#else
    (void)bytes;
    (void)f;
#endif
}

// Repeated runs, best of `repeat`.
void measureWarm(const std::string& bytes, int repeat, Figures& f) {
    f.bytes = static_cast<double>(bytes.size());

    std::size_t lineFeeds = 0;
    f.floorSeconds = bestSeconds(repeat, [&] { lineFeeds = countLineFeeds(bytes); });
    std::string text;
    f.decodeSeconds = bestSeconds(repeat, [&] { text = corvana::decodeCsvBytes(bytes); });
    f.parseSeconds = bestSeconds(repeat, [&] {
        const corvana::CsvTable table = corvana::parseCsv(text, "calls.csv");
        f.rows = table.rowCount();
        f.tableBytes = table.memoryBytes();
    });
    if (lineFeeds < f.rows) std::abort();  // keeps the floor's work observable
}

void print(const char* name, const Figures& f) {
    const double mbps = f.bytes / MB / f.total();
    std::printf("%s: %.1f MB, %zu rows\n", name, f.bytes / MB, f.rows);
    std::printf("  floor (memchr line feeds) %8.2f ms  %7.0f MB/s\n", f.floorSeconds * 1e3, f.bytes / MB / f.floorSeconds);
    std::printf("  decodeCsvBytes            %8.2f ms  %7.0f MB/s\n", f.decodeSeconds * 1e3, f.bytes / MB / f.decodeSeconds);
    std::printf("  parseCsv                  %8.2f ms  %7.0f MB/s\n", f.parseSeconds * 1e3, f.bytes / MB / f.parseSeconds);
    std::printf("  decode + parse            %8.2f ms  %7.0f MB/s  (target >= %.0f MB/s: %s)\n", f.total() * 1e3, mbps,
                TARGET_MB_PER_S, mbps >= TARGET_MB_PER_S ? "met" : "NOT MET");
    std::printf("  decode + parse / floor    %8.1f x\n", f.total() / f.floorSeconds);
    if (f.coldSeconds >= 0) {
        std::printf("  first run, fresh process %8.2f ms  %7.0f MB/s  (wall time, page faults of fresh memory included)\n",
                    f.coldSeconds * 1e3, f.bytes / MB / f.coldSeconds);
    }
    const double tableRatio = static_cast<double>(f.tableBytes) / f.bytes;
    std::printf("  table memory              %8.1f MB  %7.2f x file  (target <= %.0f x: %s)\n", f.tableBytes / MB,
                tableRatio, TARGET_MEMORY_RATIO, tableRatio <= TARGET_MEMORY_RATIO ? "met" : "NOT MET");
    if (f.peakRssGrowthKb >= 0) {
        const double peak = static_cast<double>(f.peakRssGrowthKb) * 1024.0;
        std::printf("  peak RSS growth           %8.1f MB  %7.2f x file  (target <= %.0f x: %s)\n", peak / MB,
                    peak / f.bytes, TARGET_MEMORY_RATIO, peak / f.bytes <= TARGET_MEMORY_RATIO ? "met" : "NOT MET");
    } else {
        std::printf("  peak RSS growth           not measurable here\n");
    }
}

void writeJson(std::FILE* out, const char* name, const Figures& f, bool last) {
    std::fprintf(out,
                 "  \"%s\": {\"bytes\": %.0f, \"rows\": %zu, \"floorMs\": %.4f, \"decodeMs\": %.4f, "
                 "\"parseMs\": %.4f, \"totalMs\": %.4f, \"coldMs\": %.4f, \"tableBytes\": %zu, \"peakRssGrowthBytes\": %ld}%s\n",
                 name, f.bytes, f.rows, f.floorSeconds * 1e3, f.decodeSeconds * 1e3, f.parseSeconds * 1e3,
                 f.total() * 1e3, f.coldSeconds * 1e3, f.tableBytes, f.peakRssGrowthKb < 0 ? -1L : f.peakRssGrowthKb * 1024L,
                 last ? "" : ",");
}

bool writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    return static_cast<bool>(out.write(bytes.data(), static_cast<std::streamsize>(bytes.size())));
}

void keepFreedMemory() {
#if defined(__GLIBC__)
    // Keep freed memory in the process, so that repeated runs measure the
    // code and not the kernel handing out fresh pages (a page fault costs tens
    // of microseconds in some virtual machines).
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
#endif
}

struct CallListFiles {
    std::string utf8;     // with a leading byte-order mark
    std::string gb18030;  // the same text, without a mark
};

// Returns the process exit code.
int runIntakeBench(const corvana::bench::BenchInputs& inputs, int repeat, const fs::path& outDir) {
    CallListFiles files;
    files.utf8 = inputs.delivery.details;
    files.gb18030 = corvana::encodeGb18030(corvana::decodeCsvBytes(files.utf8));
    std::printf("call list: the weekly delivery call list, %zu rows, 16 columns\n",
                corvana::parseCsv(corvana::decodeCsvBytes(files.utf8), "calls.csv").rowCount());

    // The first runs, each in a fresh child process, before anything large
    // has been freed here.
    Figures utf8;
    Figures gb;
    measureCold(files.utf8, utf8);
    measureCold(files.gb18030, gb);

    // From here on, repeated runs reuse the memory freed by earlier ones.
    keepFreedMemory();

    // The gb18030 file must hold the very same text, or its figures mean nothing.
    const bool sameText = corvana::decodeCsvBytes(files.gb18030) == corvana::decodeCsvBytes(files.utf8);
    std::printf("gb18030 file decodes to the same text as the UTF-8 file: %s\n", sameText ? "yes" : "NO");
    if (!sameText) return 1;
    std::printf("times: processor time, best of %d runs, unless marked otherwise\n\n", repeat);

    measureWarm(files.utf8, repeat, utf8);
    print("UTF-8 (with mark)", utf8);
    std::printf("\n");
    measureWarm(files.gb18030, repeat, gb);
    print("gb18030", gb);

    std::error_code ec;
    fs::create_directories(outDir, ec);
    if (!writeFile(outDir / "calls.csv", files.utf8) || !writeFile(outDir / "calls_gb18030.csv", files.gb18030)) {
        std::fprintf(stderr, "cannot write the call lists to %s\n", outDir.string().c_str());
        return 1;
    }
    std::FILE* json = std::fopen((outDir / "native.json").string().c_str(), "w");
    if (!json) {
        std::fprintf(stderr, "cannot write %s\n", (outDir / "native.json").string().c_str());
        return 1;
    }
    std::fprintf(json, "{\n");
    writeJson(json, "utf8", utf8, false);
    writeJson(json, "gb18030", gb, true);
    std::fprintf(json, "}\n");
    std::fclose(json);
    std::printf("\nwrote calls.csv, calls_gb18030.csv and native.json to %s\n", outDir.string().c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::size_t rows = 100000;
    int repeat = 7;
    fs::path outDir = "build/bench";
    std::string only;
#if defined(CORVANA_REPORT_CLI_PATH)
    std::string cli = CORVANA_REPORT_CLI_PATH;
#else
    std::string cli;
#endif
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--rows" && i + 1 < argc) {
            rows = std::strtoull(argv[++i], nullptr, 10);
        } else if (arg == "--repeat" && i + 1 < argc) {
            repeat = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--out" && i + 1 < argc) {
            outDir = argv[++i];
        } else if (arg == "--only" && i + 1 < argc &&
                   (std::string_view(argv[i + 1]) == "intake" || std::string_view(argv[i + 1]) == "daily" ||
                    std::string_view(argv[i + 1]) == "weekly" || std::string_view(argv[i + 1]) == "reports" ||
                    std::string_view(argv[i + 1]) == "daily-intake")) {
            only = argv[++i];
        } else if (arg == "--cli" && i + 1 < argc) {
            cli = argv[++i];
        } else if (arg == "--no-cli") {
            cli.clear();
        } else {
            std::fprintf(stderr,
                         "usage: corvana_bench [--rows N] [--repeat N] [--out DIR] "
                         "[--only intake|daily|weekly|reports|daily-intake] [--cli PATH | --no-cli]\n");
            return 2;
        }
    }

    const double generateStart = corvana::bench::wallSeconds();
    const corvana::bench::BenchInputs inputs = corvana::bench::makeBenchInputs(rows);
    std::printf("inputs: the sample files of %.*s, %zu rows in every call list, %zu staff (made in %.1f s)\n\n",
                static_cast<int>(corvana::bench::DAILY_REPORT_DATE.size()), corvana::bench::DAILY_REPORT_DATE.data(),
                rows, corvana::bench::STAFF, corvana::bench::wallSeconds() - generateStart);

    int code = 0;
    if (only.empty() || only == "intake") {
        code = runIntakeBench(inputs, repeat, outDir);
        if (code != 0 || only == "intake") return code;
        std::printf("\n");
    } else {
        keepFreedMemory();
    }
    corvana::bench::ReportsBenchOptions options;
    options.inputs = &inputs;
    options.rows = rows;
    options.repeat = repeat;
    options.outDir = outDir;
    options.cli = cli;
    if (only == "daily-intake") return corvana::bench::runDailyIntakeBench(options);
    options.daily = only != "weekly";
    options.weekly = only != "daily";
    return corvana::bench::runReportsBench(options);
}
