#pragma once
// What the user (or a shell performing an effect) can do on the workbench:
// the actions of WorkbenchModel, as plain values.
#include <string>
#include <variant>

#include "output/message_fields.h"
#include "screen/file_load.h"

namespace corvana {

// The four tools of the workbench.
CORVANA_ENUM(ReportMode, daily, delivery, afterSales, opinions)
// The upload slots; `stats` and `details` are shared by both weekly tools.
CORVANA_ENUM(SourceKind, roster, dailyDelivery, dailyAfterSales, dailyLowScore, dailyLfp, dailyFaultRepair, stats,
             details)
inline constexpr std::size_t SOURCE_KIND_COUNT = enumNames(static_cast<const SourceKind*>(nullptr)).size();
// The outcome of the last copy of a report.
CORVANA_ENUM(CopyState, idle, done, fallback)

// Each action is declared as a message (output/message_fields.h): the JSON
// that the page sends and its TypeScript type come from that line.
struct SwitchMode {
    ReportMode mode = ReportMode::daily;
    bool operator==(const SwitchMode&) const = default;
};
CORVANA_MESSAGE(SwitchMode, mode)

// The user picked a file for a slot; the shell sends this before it reads the
// file, and remembers the current mode as the load's `startedIn`.
struct StartSlotLoad {
    SourceKind slot = SourceKind::roster;
    bool operator==(const StartSlotLoad&) const = default;
};
CORVANA_MESSAGE(StartSlotLoad, slot)

// The picked file has been read (screen/file_load.h).
struct FinishSlotLoad : FileLoad {
    SourceKind slot = SourceKind::roster;
    ReportMode startedIn = ReportMode::daily;
    bool operator==(const FinishSlotLoad&) const = default;
};
CORVANA_MESSAGE(FinishSlotLoad, slot, startedIn, fileName, buffer, readFailed)

struct SetReportDate {
    std::string date;
    bool operator==(const SetReportDate&) const = default;
};
CORVANA_MESSAGE(SetReportDate, date)

struct SetStartDate {
    std::string date;
    bool operator==(const SetStartDate&) const = default;
};
CORVANA_MESSAGE(SetStartDate, date)

struct SetEndDate {
    std::string date;
    bool operator==(const SetEndDate&) const = default;
};
CORVANA_MESSAGE(SetEndDate, date)

struct SetModelName {
    std::string name;
    bool operator==(const SetModelName&) const = default;
};
CORVANA_MESSAGE(SetModelName, name)

struct GenerateWeeklyReport {
    bool operator==(const GenerateWeeklyReport&) const = default;
};
CORVANA_MESSAGE(GenerateWeeklyReport)

// The shell rendered the charts of a `RenderCharts` effect as PNG data URIs.
struct ChartImagesRendered {
    long long reportId = 0;
    std::string bar;
    std::string pie;
    bool operator==(const ChartImagesRendered&) const = default;
};
CORVANA_MESSAGE(ChartImagesRendered, reportId, bar, pie)

struct CopyReport {
    bool operator==(const CopyReport&) const = default;
};
CORVANA_MESSAGE(CopyReport)

// The outcome of a `CopyToClipboard` effect.
struct CopyFinished {
    CopyState state = CopyState::done;
    bool operator==(const CopyFinished&) const = default;
};
CORVANA_MESSAGE(CopyFinished, state)

struct DownloadReportHtml {
    bool operator==(const DownloadReportHtml&) const = default;
};
CORVANA_MESSAGE(DownloadReportHtml)

using WorkbenchAction =
    std::variant<SwitchMode, StartSlotLoad, FinishSlotLoad, SetReportDate, SetStartDate, SetEndDate, SetModelName,
                 GenerateWeeklyReport, ChartImagesRendered, CopyReport, CopyFinished, DownloadReportHtml>;
CORVANA_MESSAGE_UNION(WorkbenchAction)

}  // namespace corvana
