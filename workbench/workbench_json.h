#pragma once
// What the page gets from WorkbenchModel after each action, as JSON text
// derived from the messages' declarations (workbench_actions.h,
// workbench_snapshot.h, workbench_effects.h; output/message_json.h): field
// names are those of the C++ structs, in their order; enumerations travel as
// their names ("daily", "roster"); an action or an effect carries its kind in
// "type" ("switchMode", "saveFile").
#include <optional>
#include <string>
#include <vector>

#include "output/message_fields.h"
#include "workbench/workbench_model.h"

namespace corvana {

// What the page gets after each action: the snapshot, the effects, and the
// report's markup only when it changed since the last update the page got
// (null otherwise; the page keeps the markup it has).
struct WorkbenchPageUpdate {
    WorkbenchSnapshot snapshot;
    std::vector<WorkbenchEffect> effects;
    std::optional<std::string> reportHtml;
};
CORVANA_MESSAGE(WorkbenchPageUpdate, snapshot, effects, reportHtml)

// Hands the page its updates, sending the report's markup only when its
// revision differs from the one last handed out: typing into a field while a
// long report is shown sends a few hundred bytes, not the report.
class WorkbenchPageUpdates {
public:
    // The update after an action, as JSON text.
    std::string after(const WorkbenchModel& model, WorkbenchModel::Result&& result);
    // The whole screen with its markup, and no effects (the page's start).
    std::string whole(const WorkbenchModel& model);

private:
    std::optional<std::string> markupIfChanged(const WorkbenchModel& model, const WorkbenchSnapshot& snapshot);
    std::optional<std::string> lastRevision_;
};

}  // namespace corvana
