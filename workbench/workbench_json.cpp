/*
 * Builds the JSON text for the page and decides whether the report's markup goes with it, by
 * comparing the snapshot's revision with the one remembered from the previous update.
 */
#include "workbench/workbench_json.h"

#include <utility>

#include "output/drawing_json.h"
#include "output/message_json.h"

namespace corvana {

std::optional<std::string> WorkbenchPageUpdates::markupIfChanged(const WorkbenchModel& model,
                                                        const WorkbenchSnapshot& snapshot) {
    std::string revision = snapshot.preview ? snapshot.preview->reportRevision : std::string();
    // An unset lastRevision_ differs even from "", so the first update carries markup although no
    // report is shown.
    if (lastRevision_ == revision) return std::nullopt;
    lastRevision_ = std::move(revision);
    return std::string(model.reportHtml());
}

std::string WorkbenchPageUpdates::after(const WorkbenchModel& model, WorkbenchModel::Result&& result) {
    WorkbenchPageUpdate update{std::move(result.snapshot), std::move(result.effects), std::nullopt};
    // Reads update.snapshot because result.snapshot has been moved from.
    update.reportHtml = markupIfChanged(model, update.snapshot);
    return messageToJsonText(update);
}

std::string WorkbenchPageUpdates::whole(const WorkbenchModel& model) {
    WorkbenchPageUpdate update{model.snapshot(), {}, std::nullopt};
    lastRevision_.reset();
    update.reportHtml = markupIfChanged(model, update.snapshot);
    return messageToJsonText(update);
}

}  // namespace corvana
