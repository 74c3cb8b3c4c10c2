#pragma once
// The JSON forms of what crosses between the page and WorkbenchModel, derived
// from the messages' declarations (workbench_actions.h, workbench_snapshot.h,
// workbench_effects.h): field names are those of the C++ structs, in their
// order; enumerations travel as their names ("daily", "roster"); an action or
// an effect carries its kind in "type" ("switchMode", "saveFile").
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "output/message_fields.h"
#include "workbench/workbench_model.h"

namespace corvana {

// What the page gets after each action: the snapshot, the effects, and the
// report's markup only when it changed since the last update the page got
// (null otherwise; the page keeps the markup it has).
struct PageUpdate {
    WorkbenchSnapshot snapshot;
    std::vector<WorkbenchEffect> effects;
    std::optional<std::string> reportHtml;
};
CORVANA_MESSAGE(PageUpdate, snapshot, effects, reportHtml)

// {"type":"setReportDate","date":"2025-11-03"}. The file bytes of a
// finishSlotLoad never travel in the text. Throws BadMessageJson (not JSON,
// an unknown type or name, a missing field or one of the wrong kind).
WorkbenchAction actionFromJson(std::string_view json);

std::string snapshotToJson(const WorkbenchSnapshot& snapshot);
std::string effectToJson(const WorkbenchEffect& effect);

// Hands the page its updates, sending the report's markup only when its
// revision differs from the one last handed out: typing into a field while a
// long report is shown sends a few hundred bytes, not the report.
class PageUpdates {
public:
    // The update after an action, as JSON text.
    std::string after(const WorkbenchModel& model, DispatchResult&& result);
    // The whole screen with its markup, and no effects (the page's start).
    std::string whole(const WorkbenchModel& model);

private:
    std::optional<std::string> markupIfChanged(const WorkbenchModel& model, const WorkbenchSnapshot& snapshot);
    std::optional<std::string> lastRevision_;
};

}  // namespace corvana
