// The daily and weekly reports on realistic inputs of 100,000 rows per call
// list (bench/bench_inputs.h): how long the figures take once the files are
// parsed, how the whole run to the document compares with only reading and
// parsing the files, and how long the two weekly charts take to draw and
// encode. Also runs the real corvana-report daily command end to end against
// corvana-report table on the same six files.
//
// Times are processor time, best of N, unless marked otherwise. The figures
// are printed and written to reports_native.json, and the figures' JSON of
// every report to a file of its own, where bench/wasm_bench.mjs reads them to
// time the WebAssembly build on the same files and check that it computes the
// same reports.
#include "bench/reports_bench.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#if defined(__linux__)
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
extern char** environ;
#endif

#include "bench/bench_inputs.h"
#include "bench/timing.h"
#include "workbench/figures_json.h"
#include "intake/csv_table.h"
#include "intake/dates.h"
#include "intake/file_bytes.h"
#include "intake/utf8_check.h"
#include "intake/recognition.h"
#include "output/report_document.h"
#include "output/drawing_json.h"
#include "output/drawing_render.h"
#include "reports/daily/call_stats.h"
#include "reports/daily/daily_document.h"
#include "reports/daily/roster.h"
#include "reports/report_titles.h"
#include "reports/weekly/chart_drawing.h"
#include "reports/weekly/weekly_document.h"
#include "reports/weekly/weekly_figures.h"
#include "test_support/read_file.h"

namespace corvana::bench {
namespace {

namespace fs = std::filesystem;

constexpr double DAILY_FIGURES_TARGET_MS = 30;
constexpr double DAILY_WHOLE_TARGET_RATIO = 2;
constexpr double WEEKLY_FIGURES_TARGET_MS = 50;
constexpr double CHARTS_TARGET_MS = 150;

enum class WeeklyDataKind { delivery, afterSales };

// ---- printing ----------------------------------------------------------------------

void figure(const char* label, double seconds, const char* note = "") {
    std::printf("  %-46s %9.2f ms%s\n", label, seconds * 1e3, note);
}

void againstTarget(const char* label, double seconds, double targetMs) {
    const double ms = seconds * 1e3;
    std::printf("  %-46s %9.2f ms  (target <= %.0f ms: %s, %.2f of target)\n", label, ms, targetMs,
                ms <= targetMs ? "met" : "NOT MET", ms / targetMs);
}

void ratioAgainstTarget(const char* label, double ratio, double target) {
    std::printf("  %-46s %9.2f x   (target <= %.0f x: %s, %.2f of target)\n", label, ratio, target,
                ratio <= target ? "met" : "NOT MET", ratio / target);
}

// ---- files -----------------------------------------------------------------------

bool writeBytes(const fs::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) std::fprintf(stderr, "cannot write %s\n", path.string().c_str());
    return static_cast<bool>(out);
}

// What every upload does with a file.
CsvTable readTable(const fs::path& path) {
    return parseCsvFile(TextBuffer(test_support::readFile(path)), path.filename().string());
}

// ---- child processes -------------------------------------------------------------

struct ChildTime {
    bool ok = false;
    double processorSeconds = 0;  // user + system time of the child
};

// Runs a command with its output discarded; its processor time from the kernel.
ChildTime runChild(const std::vector<std::string>& args) {
    ChildTime t;
#if defined(__linux__)
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return t;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) return t;
    t.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    t.processorSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
#else
    (void)args;
#endif
    return t;
}

// Best of `repeat` runs; negative when a run fails.
double bestChildSeconds(int repeat, const std::vector<std::string>& args) {
    double best = 1e300;
    for (int i = 0; i < repeat; ++i) {
        const ChildTime t = runChild(args);
        if (!t.ok) return -1;
        best = std::min(best, t.processorSeconds);
    }
    return best;
}

// ---- daily -----------------------------------------------------------------------

struct DailyTables {
    CsvTable roster;
    std::array<CsvTable, 5> lines;
};

struct DailyFigures {
    std::vector<std::string> staff;
    DailyReport report;
};

// The figures as the workbench and the command line compute them: who is on
// shift, the staff, and the five lines.
DailyFigures computeDaily(const DailyTables& t, std::string_view date) {
    DailyFigures f;
    f.staff = rosterNames(t.roster);
    f.report.date = std::string(date);
    f.report.attendance = lookupAttendance(t.roster, date);
    f.report.rosterPeopleCount = static_cast<long long>(f.staff.size());
    for (std::size_t i = 0; i < f.report.lines.size(); ++i) {
        f.report.lines[i] = buildDailyLineReport(DAILY_LINES()[i], t.lines[i], date, f.staff);
    }
    return f;
}

std::string dailyDocument(const DailyFigures& f, std::string_view date) {
    return buildReportDocument(dailyReportTitle(date), renderDailyReport(f.report));
}

struct DailyResult {
    std::size_t bytes = 0;
    double parseSeconds = 0;      // decode + parse of the six files, from memory
    double readParseSeconds = 0;  // read from disk, decode, parse
    double figuresSeconds = 0;
    double exportSeconds = 0;  // checks + figures + JSON + document, as the WebAssembly export does
    double wholeSeconds = 0;   // read + parse + figures + document written, as the command does
    double cliDailySeconds = -1;
    double cliTableSeconds = -1;  // the six table runs together
    double cliStartSeconds = -1;
};

// Writes the six inputs of the daily report to outDir; their paths, roster
// first, or none when a file could not be written.
std::vector<fs::path> writeDailyFiles(const DailyFiles& files, const fs::path& outDir) {
    std::vector<fs::path> paths = {outDir / DAILY_ROSTER_FILE};
    if (!writeBytes(paths[0], files.roster)) return {};
    for (std::size_t i = 0; i < files.lines.size(); ++i) {
        paths.push_back(outDir / DAILY_LINE_FILES[i]);
        if (!writeBytes(paths.back(), files.lines[i])) return {};
    }
    return paths;
}

// corvana-report daily on the six files, writing the document to `out`.
std::vector<std::string> dailyCommand(const std::string& cli, const std::vector<fs::path>& paths, const fs::path& out) {
    std::vector<std::string> daily = {cli, "daily", "--roster", paths[0].string()};
    const std::array<const char*, 5> options = {"--delivery", "--after-sales", "--low-score", "--lfp",
                                                "--fault-repair"};
    for (std::size_t i = 0; i < 5; ++i) {
        daily.push_back(options[i]);
        daily.push_back(paths[i + 1].string());
    }
    daily.insert(daily.end(), {"--date", std::string(DAILY_REPORT_DATE), "-o", out.string()});
    return daily;
}

// Decode + parse of the six files from memory, one after the other on one thread.
double dailyParseSeconds(int repeat, const DailyFiles& files) {
    DailyTables tables;
    return bestSeconds(repeat, [&] {
        tables.roster = parseCsvFile(TextBuffer(files.roster), "roster.csv");
        for (std::size_t i = 0; i < 5; ++i) tables.lines[i] = parseCsvFile(TextBuffer(files.lines[i]), "calls.csv");
    });
}

bool benchDaily(const ReportsBenchOptions& o, DailyResult& r) {
    const DailyFiles& files = o.inputs->daily;
    const std::vector<fs::path> paths = writeDailyFiles(files, o.outDir);
    if (paths.empty()) return false;
    r.bytes = files.roster.size();
    for (const std::string& line : files.lines) r.bytes += line.size();
    const std::string_view date = DAILY_REPORT_DATE;
    std::printf("daily report of %.*s: roster of %zu staff (gb18030), five call lists of %zu rows, %.1f MB in all\n",
                static_cast<int>(date.size()), date.data(), STAFF, o.rows, static_cast<double>(r.bytes) / 1e6);

    r.parseSeconds = dailyParseSeconds(o.repeat, files);
    DailyTables tables;
    r.readParseSeconds = bestSeconds(o.repeat, [&] {
        tables.roster = readTable(paths[0]);
        for (std::size_t i = 0; i < 5; ++i) tables.lines[i] = readTable(paths[i + 1]);
    });

    DailyFigures f;
    r.figuresSeconds = bestSeconds(o.repeat, [&] { f = computeDaily(tables, date); });

    std::string json, document;
    r.exportSeconds = bestSeconds(o.repeat, [&] {
        if (!isRosterTable(tables.roster)) std::abort();
        for (std::size_t i = 0; i < 5; ++i) DAILY_LINES()[i].check(tables.lines[i]);
        const DailyFigures g = computeDaily(tables, date);
        json = dailyFiguresJson(g.report, g.staff);
        document = dailyDocument(g, date);
    });

    const fs::path wholeOut = o.outDir / "daily_report.html";
    r.wholeSeconds = bestSeconds(o.repeat, [&] {
        DailyTables t;
        t.roster = readTable(paths[0]);
        for (std::size_t i = 0; i < 5; ++i) t.lines[i] = readTable(paths[i + 1]);
        const DailyFigures g = computeDaily(t, date);
        if (!writeBytes(wholeOut, dailyDocument(g, date))) std::abort();
    });

    const DailyTotals totals = computeDailyTotals(f.report);
    std::printf(
        "  on shift %lld of %zu; day: %lld outbound, %lld connected; month to date (from %s): %lld outbound, "
        "%lld connected\n",
        f.report.attendance.count, f.staff.size(), totals.dayTotal.outbound, totals.dayTotal.connected,
        f.report.lines[0].mtdStartDate.c_str(), totals.mtdTotal.outbound, totals.mtdTotal.connected);
    std::printf("  times: processor time, best of %d runs\n", o.repeat);
    figure("decode + parse of the six files (in memory)", r.parseSeconds);
    figure("read + decode + parse of the six files", r.readParseSeconds);
    againstTarget("figures (attendance, staff, five lines)", r.figuresSeconds, DAILY_FIGURES_TARGET_MS);
    figure("figures + JSON + document", r.exportSeconds, "  (the work of the WebAssembly export)");
    figure("whole run: read, parse, figures, document", r.wholeSeconds);
    ratioAgainstTarget("whole run / read + parse", r.wholeSeconds / r.readParseSeconds, DAILY_WHOLE_TARGET_RATIO);

    if (!o.cli.empty()) {
        const std::vector<std::string> daily = dailyCommand(o.cli, paths, o.outDir / "daily_cli.html");
        r.cliDailySeconds = bestChildSeconds(o.repeat, daily);
        r.cliStartSeconds = bestChildSeconds(o.repeat, {o.cli, "--help"});
        r.cliTableSeconds = 0;
        for (const fs::path& p : paths) {
            const double s = bestChildSeconds(o.repeat, {o.cli, "table", p.string()});
            if (s < 0) {
                r.cliTableSeconds = -1;
                break;
            }
            r.cliTableSeconds += s;
        }
        if (r.cliDailySeconds < 0 || r.cliTableSeconds < 0 || r.cliStartSeconds < 0) {
            std::fprintf(stderr, "  %s failed on the benchmark's files\n", o.cli.c_str());
            return false;
        }
        std::printf("  the command line, end to end (processor time of the process, best of %d runs):\n", o.repeat);
        figure("corvana-report daily ... -o FILE", r.cliDailySeconds);
        figure("corvana-report table FILE, six runs together", r.cliTableSeconds);
        figure("corvana-report --help (a process's start)", r.cliStartSeconds);
        ratioAgainstTarget("daily / six table runs", r.cliDailySeconds / r.cliTableSeconds, DAILY_WHOLE_TARGET_RATIO);
        // Six table runs start six processes, the daily run one.
        ratioAgainstTarget("daily / six table runs, less the extra starts",
                           r.cliDailySeconds / (r.cliTableSeconds - 5 * r.cliStartSeconds), DAILY_WHOLE_TARGET_RATIO);
    }
    return writeBytes(o.outDir / "daily_figures.json", json);
}

// ---- weekly ----------------------------------------------------------------------

struct WeeklyResult {
    std::size_t rows = 0;
    std::size_t bytes = 0;
    double parseSeconds = 0;
    double figuresSeconds = 0;
    double exportSeconds = 0;  // checks + figures + JSON + article + drawings, as the WebAssembly export does
    double chartsFirstSeconds = -1;
    double chartsFirstWallSeconds = -1;
    double chartsSeconds = 0;
    std::size_t chartBytes = 0;
};

bool benchWeekly(const ReportsBenchOptions& o, WeeklyDataKind kind, bool firstCharts, WeeklyResult& r) {
    const bool delivery = kind == WeeklyDataKind::delivery;
    const char* name = delivery ? "delivery" : "afterSales";
    const std::string stem = delivery ? "weekly_delivery" : "weekly_after_sales";
    const WeeklyFiles& files = delivery ? o.inputs->delivery : o.inputs->afterSales;
    if (!writeBytes(o.outDir / (stem + "_stats.csv"), files.stats) ||
        !writeBytes(o.outDir / (stem + "_details.csv"), files.details)) {
        return false;
    }
    r.rows = o.rows;
    r.bytes = files.stats.size() + files.details.size();

    CsvTable stats, details;
    r.parseSeconds = bestSeconds(o.repeat, [&] {
        stats = parseCsvFile(TextBuffer(files.stats), "stats.csv");
        details = parseCsvFile(TextBuffer(files.details), "details.csv");
    });

    auto compute = [&] {
        return delivery ? computeDeliveryWeekly(stats, details, WEEKLY_START, WEEKLY_END, WEEKLY_MODEL)
                        : computeAfterSalesWeekly(stats, details, WEEKLY_START, WEEKLY_END);
    };
    WeeklyReport report;
    r.figuresSeconds = bestSeconds(o.repeat, [&] { report = compute(); });

    std::string json;
    r.exportSeconds = bestSeconds(o.repeat, [&] {
        if (recognizeWeeklyTable(stats) != WeeklyTableKind::stats) std::abort();
        if (delivery) {
            if (recognizeWeeklyTable(details) != WeeklyTableKind::details) std::abort();
        } else {
            checkAfterSalesCallList(details);
        }
        const WeeklyReport w = compute();
        json = weeklyReportJson(w);
        const std::string article = WeeklyReportDocument{w, {}, {}}.html();
        const std::string bar = drawingToJson(drawCategoryBarChart(w));
        const std::string pie = delivery ? drawingToJson(drawScorePieChart(w)) : std::string();
        if (article.empty() || bar.empty()) std::abort();
    });

    // The charts of the report: the bar chart, and for the delivery report the
    // pie chart, each drawn and encoded as the document embeds it.
    const Drawing bar = drawCategoryBarChart(report);
    const Drawing pie = drawScorePieChart(report);
    auto charts = [&] {
        std::size_t size = renderDrawingDataUri(bar).size();
        if (delivery) size += renderDrawingDataUri(pie).size();
        return size;
    };
    if (firstCharts) {
        const double wall = wallSeconds();
        const double start = processorSeconds();
        r.chartBytes = charts();
        r.chartsFirstSeconds = processorSeconds() - start;
        r.chartsFirstWallSeconds = wallSeconds() - wall;
    }
    r.chartsSeconds = bestSeconds(o.repeat, [&] { r.chartBytes = charts(); });
    if (r.chartBytes == 0) {
        std::fprintf(stderr, "  the charts could not be drawn\n");
        return false;
    }

    std::printf("weekly %s report of %.*s to %.*s: call list of %zu rows, statistics table of %zu rows, %.1f MB\n",
                name, static_cast<int>(WEEKLY_START.size()), WEEKLY_START.data(), static_cast<int>(WEEKLY_END.size()),
                WEEKLY_END.data(), details.rowCount(), stats.rowCount(), static_cast<double>(r.bytes) / 1e6);
    const long long scored = report.week.scoreCounts.total();
    std::printf("  %lld scored visits in the week, %lld complaints, %lld feedback rows", scored, report.week.complaintCount,
                report.week.feedbackCount);
    if (delivery) {
        std::printf(", %lld customers due for the %.*s call", report.dueCustomers,
                    static_cast<int>(WEEKLY_MODEL.size()), WEEKLY_MODEL.data());
    }
    std::printf("\n  times: processor time, best of %d runs, unless marked otherwise\n", o.repeat);
    figure("decode + parse of the two files (in memory)", r.parseSeconds);
    againstTarget("figures", r.figuresSeconds, WEEKLY_FIGURES_TARGET_MS);
    figure("figures + JSON + article + chart drawings", r.exportSeconds, "  (the work of the WebAssembly export)");
    const char* chartsLabel =
        delivery ? "both charts drawn + PNG + base64, warm" : "bar chart drawn + PNG + base64, warm";
    againstTarget(chartsLabel, r.chartsSeconds, CHARTS_TARGET_MS);
    if (r.chartsFirstSeconds >= 0) {
        againstTarget("the same, first call in the process", r.chartsFirstSeconds, CHARTS_TARGET_MS);
        figure("the same, first call, wall time", r.chartsFirstWallSeconds, "  (fonts found and loaded)");
    }
    std::printf("  %-46s %9.1f kB\n", "the data URIs", static_cast<double>(r.chartBytes) / 1e3);
    return writeBytes(o.outDir / (stem + ".json"), json);
}

// Milliseconds as JSON; null for a figure that was not measured.
std::string ms(double seconds) {
    if (seconds < 0) return "null";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.4f", seconds * 1e3);
    return buf;
}

void writeJson(std::FILE* out, const ReportsBenchOptions& o, const DailyResult* d, const WeeklyResult* delivery,
               const WeeklyResult* afterSales) {
    std::fprintf(out, "{\n  \"rows\": %zu,\n  \"repeat\": %d", o.rows, o.repeat);
    if (d) {
        std::fprintf(out,
                     ",\n  \"daily\": {\"date\": \"%.*s\", \"bytes\": %zu, \"parseMs\": %.4f, \"readParseMs\": %.4f, "
                     "\"figuresMs\": %.4f, \"exportMs\": %.4f, \"wholeMs\": %.4f, \"cliDailyMs\": %s, "
                     "\"cliTableMs\": %s}",
                     static_cast<int>(DAILY_REPORT_DATE.size()), DAILY_REPORT_DATE.data(), d->bytes,
                     d->parseSeconds * 1e3, d->readParseSeconds * 1e3, d->figuresSeconds * 1e3, d->exportSeconds * 1e3,
                     d->wholeSeconds * 1e3, ms(d->cliDailySeconds).c_str(), ms(d->cliTableSeconds).c_str());
    }
    const std::pair<const char*, const WeeklyResult*> weekly[] = {{"delivery", delivery}, {"afterSales", afterSales}};
    bool any = false;
    for (const auto& [name, w] : weekly) {
        if (!w) continue;
        std::fprintf(out, any ? ",\n" : ",\n  \"weekly\": {\n");
        any = true;
        std::fprintf(out,
                     "    \"%s\": {\"start\": \"%.*s\", \"end\": \"%.*s\", \"model\": \"%.*s\", \"bytes\": %zu, "
                     "\"parseMs\": %.4f, \"figuresMs\": %.4f, \"exportMs\": %.4f, \"chartsMs\": %.4f, "
                     "\"chartsFirstMs\": %s}",
                     name, static_cast<int>(WEEKLY_START.size()), WEEKLY_START.data(),
                     static_cast<int>(WEEKLY_END.size()), WEEKLY_END.data(), static_cast<int>(WEEKLY_MODEL.size()),
                     WEEKLY_MODEL.data(), w->bytes, w->parseSeconds * 1e3, w->figuresSeconds * 1e3,
                     w->exportSeconds * 1e3, w->chartsSeconds * 1e3, ms(w->chartsFirstSeconds).c_str());
    }
    if (any) std::fprintf(out, "\n  }");
    std::fprintf(out, "\n}\n");
}

}  // namespace

int runDailyIntakeBench(const ReportsBenchOptions& o) {
    std::error_code ec;
    fs::create_directories(o.outDir, ec);
    const DailyFiles& files = o.inputs->daily;
    const std::vector<fs::path> paths = writeDailyFiles(files, o.outDir);
    if (paths.empty()) return 1;
    std::size_t bytes = files.roster.size();
    for (const std::string& line : files.lines) bytes += line.size();
    std::printf("daily report of %.*s: roster of %zu staff (gb18030), five call lists of %zu rows, %.1f MB in all,\n"
                "written to %s\n",
                static_cast<int>(DAILY_REPORT_DATE.size()), DAILY_REPORT_DATE.data(), STAFF, o.rows,
                static_cast<double>(bytes) / 1e6, o.outDir.string().c_str());

    // What the files hold that a reader must unquote.
    std::size_t rows = 0, quotedRows = 0;
    for (const std::string& line : files.lines) {
        const CsvTable table = parseCsvFile(TextBuffer(line), "calls.csv");
        rows += table.rowCount();
        for (std::size_t r = 0; r < table.rowCount(); ++r) {
            for (std::size_t c = 0; c < table.columnCount(); ++c) {
                if (table.cell(r, static_cast<CsvTable::Column>(c)).find_first_of(",\"\r\n") != std::string_view::npos) {
                    ++quotedRows;
                    break;
                }
            }
        }
    }
    std::printf("  rows of the call lists holding a quoted cell: %zu of %zu (%.1f %%)\n", quotedRows, rows,
                100.0 * static_cast<double>(quotedRows) / static_cast<double>(rows));

    const double parseSeconds = dailyParseSeconds(o.repeat, files);
    std::printf("  UTF-8 check: %s\n", strictUtf8Implementation().c_str());
    char note[64];
    std::snprintf(note, sizeof note, "  (processor time, best of %d runs)", o.repeat);
    figure("decode + parse of the six files, one thread", parseSeconds, note);

    const fs::path jsonPath = o.outDir / "daily_intake_native.json";
    std::FILE* json = std::fopen(jsonPath.string().c_str(), "w");
    if (!json) {
        std::fprintf(stderr, "cannot write %s\n", jsonPath.string().c_str());
        return 1;
    }
    std::fprintf(json,
                 "{\"date\": \"%.*s\", \"bytes\": %zu, \"rows\": %zu, \"quotedRows\": %zu, \"utf8Check\": \"%s\", "
                 "\"parseMs\": %.4f}\n",
                 static_cast<int>(DAILY_REPORT_DATE.size()), DAILY_REPORT_DATE.data(), bytes, rows, quotedRows,
                 strictUtf8Implementation().c_str(), parseSeconds * 1e3);
    std::fclose(json);
    return 0;
}

int runReportsBench(const ReportsBenchOptions& o) {
    std::error_code ec;
    fs::create_directories(o.outDir, ec);
    DailyResult daily;
    WeeklyResult delivery, afterSales;
    bool ok = true;
    if (o.daily) {
        ok = benchDaily(o, daily) && ok;
        std::printf("\n");
    }
    if (o.weekly) {
        ok = benchWeekly(o, WeeklyDataKind::delivery, true, delivery) && ok;
        std::printf("\n");
        ok = benchWeekly(o, WeeklyDataKind::afterSales, false, afterSales) && ok;
        std::printf("\n");
    }
    const fs::path jsonPath = o.outDir / "reports_native.json";
    std::FILE* json = std::fopen(jsonPath.string().c_str(), "w");
    if (!json) {
        std::fprintf(stderr, "cannot write %s\n", jsonPath.string().c_str());
        return 1;
    }
    writeJson(json, o, o.daily ? &daily : nullptr, o.weekly ? &delivery : nullptr, o.weekly ? &afterSales : nullptr);
    std::fclose(json);
    std::printf("wrote the report inputs, their figures' JSON and reports_native.json to %s\n",
                o.outDir.string().c_str());
    return ok ? 0 : 1;
}

}  // namespace corvana::bench
