#pragma once
// The workbench screen as a value plus actions. It owns every loaded table,
// the dates, the model name, the current weekly report, the alert and the
// copy state; `dispatch` applies one action and gives the new snapshot and
// the effects that the shell must perform (screen/dispatch_result.h). Every
// shell (the page through WebAssembly, the command line, the desktop window)
// takes this one road.
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "intake/collator.h"
#include "reports/daily/daily_report.h"
#include "reports/weekly/weekly_report.h"
#include "screen/dispatch_result.h"
#include "workbench/workbench_actions.h"
#include "workbench/workbench_effects.h"
#include "workbench/workbench_snapshot.h"

namespace corvana {

struct WorkbenchState;

class WorkbenchModel {
public:
    using Action = WorkbenchAction;
    using Result = DispatchResult<WorkbenchSnapshot, WorkbenchEffect>;

    // The collator orders the model-name suggestions (zh-CN); it must outlive
    // the model.
    explicit WorkbenchModel(const Collator& collator);
    ~WorkbenchModel();
    WorkbenchModel(const WorkbenchModel&) = delete;
    WorkbenchModel& operator=(const WorkbenchModel&) = delete;

    Result dispatch(Action action);
    WorkbenchSnapshot snapshot() const;
    // The markup of the report element shown in the preview (empty while none
    // is), valid until the next action; the snapshot names its revision
    // (PreviewView::reportRevision).
    std::string_view reportHtml() const;

    // Read-only views for shells that print figures instead of showing them.
    ReportMode mode() const;
    const std::string& errorMessage() const;
    // The daily figures, while a roster, a readable report date and all five
    // call lists are loaded (also for a date the roster lacks); and the
    // roster's people.
    std::optional<DailyReport> dailyReport() const;
    const std::vector<std::string>& people() const;
    const WeeklyReport* weeklyReport() const;
    // Why no daily report is shown although all six files are loaded: the
    // message for a missing or unreadable date or a date the roster lacks;
    // empty when a report is shown or a file is missing.
    std::string dailyUnavailableReason() const;

private:
    friend struct WorkbenchTestAccess;  // workbench_test_access.h, for the tests
    std::unique_ptr<WorkbenchState> state_;
};

}  // namespace corvana
