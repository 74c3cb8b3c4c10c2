#pragma once
// The state held by WorkbenchModel and the values derived from it. Internal
// to the workbench: the model's actions change it (workbench_model.cpp), the
// snapshot is drawn from it (workbench_view.cpp).
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "intake/csv_table.h"
#include "reports/daily/daily_report.h"
#include "intake/collator.h"
#include "reports/weekly/weekly_report.h"
#include "workbench/workbench_model.h"

namespace corvana {

// A report element and the stand-alone document around it; both empty while
// no report is shown.
struct ReportMarkup {
    std::string element;
    std::string document;
};

// A derived value with the flag that says it must be computed again.
template <class T>
struct Derived {
    T value{};
    bool stale = true;
};

struct WorkbenchState {
    explicit WorkbenchState(const Collator& c) : collator(c) {}
    const Collator& collator;

    // ---- the state of the screen
    ReportMode mode = ReportMode::daily;
    std::array<std::shared_ptr<const CsvTable>, SOURCE_KIND_COUNT> tables;  // by SourceKind
    std::array<int, SOURCE_KIND_COUNT> loading{};                           // loads under way per slot
    std::string reportDate;
    std::string startDate;
    std::string endDate;
    std::string modelName = "RQ6";
    std::optional<WeeklyReport> weeklyReport;
    long long weeklyReportId = 0;  // counts the reports set; a chart rendering names the one it is for
    std::string errorMessage;
    CopyState copyState = CopyState::idle;
    std::string barChartImage;
    std::string pieChartImage;

    // ---- derived values, recomputed only when an input changed
    Derived<std::optional<Attendance>> attendance;          // roster, report date
    Derived<std::vector<std::string>> people;               // roster
    std::array<Derived<std::optional<DailyLineReport>>, 5> lineReports;  // call list, date, people
    Derived<std::vector<std::string>> modelSuggestions;     // call list (slot details)
    Derived<ReportMarkup> dailyMarkup;                      // everything daily
    Derived<ReportMarkup> weeklyMarkup;                     // weekly report, chart images
    RecomputeCounts counts;

    const std::shared_ptr<const CsvTable>& table(SourceKind slot) const {
        return tables[static_cast<std::size_t>(slot)];
    }
    void refreshDerived();
    // The daily figures of the held state, when every input is there.
    std::optional<DailyReport> dailyReport() const;
    bool dailyReportShown() const;
    bool weeklyReportShown() const;
    std::string dailyTitle() const;
    std::string reportTitle() const;
    // The report that is shown (empty markup when none is).
    const ReportMarkup& shownReport() const;
};

WorkbenchSnapshot buildSnapshot(const WorkbenchState& state);
// "班表中未找到" and the date's roster header ("该日期" when the text names none).
std::string rosterLacksDateText(const Attendance& attendance);

}  // namespace corvana
