#pragma once
// What the user (or a shell performing an effect) can do on the workbench:
// the actions of WorkbenchModel, as plain values.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "intake/csv_table.h"

namespace corvana {

// The four tools of the workbench.
enum class ReportMode { daily, delivery, afterSales, opinions };
// The upload slots; `stats` and `details` are shared by both weekly tools.
enum class SourceKind { roster, dailyDelivery, dailyAfterSales, dailyLowScore, dailyLfp, dailyFaultRepair, stats, details };
inline constexpr std::size_t SOURCE_KIND_COUNT = 8;
// The outcome of the last copy of a report.
enum class CopyState { idle, done, fallback };

const char* reportModeName(ReportMode mode);  // "daily", "delivery", "afterSales", "opinions"
const char* sourceKindName(SourceKind slot);  // "roster", "dailyDelivery", ...
const char* copyStateName(CopyState state);   // "idle", "done", "fallback"
std::optional<ReportMode> reportModeFromName(std::string_view name);
std::optional<SourceKind> sourceKindFromName(std::string_view name);
std::optional<CopyState> copyStateFromName(std::string_view name);

// A file that was read (and perhaps already parsed) outside the model, as a
// native shell that parses files on several threads hands it over.
struct ReadTable {
    std::shared_ptr<const CsvTable> table;  // null when reading or parsing refused the file
    std::string error;                      // the refusal's message; may be empty
};
// Decodes and parses a file's bytes as every upload does. Pure and safe to
// call from any thread; never throws.
ReadTable parseFileBytes(std::string&& bytes, std::string_view fileName);

struct SwitchMode {
    ReportMode mode = ReportMode::daily;
};
// The user picked a file for a slot; the shell sends this before it reads the
// file, and remembers the current mode as the load's `startedIn`.
struct StartSlotLoad {
    SourceKind slot = SourceKind::roster;
};
// The picked file has been read. Exactly one of: its bytes; a table read
// outside the model (`preRead`); or `readFailed` when it could not be read.
struct FinishSlotLoad {
    SourceKind slot = SourceKind::roster;
    ReportMode startedIn = ReportMode::daily;
    std::string fileName;
    std::string bytes;
    std::optional<ReadTable> preRead;
    bool readFailed = false;
};
struct SetReportDate {
    std::string date;
};
struct SetStartDate {
    std::string date;
};
struct SetEndDate {
    std::string date;
};
struct SetModelName {
    std::string name;
};
struct GenerateWeeklyReport {};
// The shell rendered the charts of a `RenderCharts` effect as PNG data URIs.
struct ChartImagesRendered {
    long long reportId = 0;
    std::string bar;
    std::string pie;
};
struct CopyReport {};
// The outcome of a `CopyToClipboard` effect.
struct CopyFinished {
    CopyState state = CopyState::done;
};
struct DownloadReportHtml {};

using WorkbenchAction =
    std::variant<SwitchMode, StartSlotLoad, FinishSlotLoad, SetReportDate, SetStartDate, SetEndDate, SetModelName,
                 GenerateWeeklyReport, ChartImagesRendered, CopyReport, CopyFinished, DownloadReportHtml>;

}  // namespace corvana
