/*
 * Runs the workbench model without a screen. Each action goes through dispatch, which hands it to
 * the model, carries out the effects that come back and turns an error message left in the model
 * into a UserError. loadFiles reads all its files first, then sends the outcomes through dispatch
 * slot by slot.
 */
#include "host/cli/cli_workbench.h"

#include <mutex>
#include <string_view>
#include <type_traits>
#include <utility>

#include "host/cli/cli.h"
#include "host/modules/modules.h"
#include "host/cli/parallel_read.h"
#include "intake/collator.h"
#include "intake/user_error.h"

namespace corvana::cli {
namespace {

// The zh-CN collator, made on its first use: only the model names of a weekly
// call list are ordered by it, so a daily run never loads ICU's rules.
class CollatorOnFirstUse final : public Collator {
public:
    int compare(std::string_view a, std::string_view b) const override {
        // If making the collator throws, the flag stays unset and the next comparison tries again.
        std::call_once(made_, [this] { collator_ = makeZhCnCollator(); });
        return collator_->compare(a, b);
    }

private:
    mutable std::once_flag made_;
    mutable std::unique_ptr<Collator> collator_;
};

}  // namespace

// The model holds on to collator_'s object, so collator_ must stay declared before model_: members
// are made in that order and destroyed in reverse.
CliWorkbench::CliWorkbench()
    : collator_(std::make_unique<CollatorOnFirstUse>()), model_(std::make_unique<WorkbenchModel>(*collator_)) {}

CliWorkbench::~CliWorkbench() = default;

WorkbenchSnapshot CliWorkbench::dispatch(WorkbenchAction action, bool renderCharts) {
    WorkbenchModel::Result result = model_->dispatch(std::move(action));
    // Moved out first, since rendering charts assigns a new result while this loop still runs.
    const std::vector<WorkbenchEffect> effects = std::move(result.effects);
    for (const WorkbenchEffect& effect : effects) {
        if (const auto* charts = std::get_if<RenderCharts>(&effect); charts && renderCharts) {
            ChartImagesRendered images{charts->reportId, host::renderChartDataUri(charts->bar),
                                       charts->pie ? host::renderChartDataUri(*charts->pie) : std::string()};
            // This later snapshot is the one returned; effects that come with it are not
            // performed.
            result = model_->dispatch(std::move(images));
        } else if (const auto* save = std::get_if<SaveFile>(&effect)) {
            const std::string& path = saveAs_.empty() ? save->fileName : saveAs_;
            writeFile(path, save->content);
            saved_.push_back(path);
        }
    }
    // Checked after the effects, so a file may already be written when this throws.
    if (!model_->errorMessage().empty()) throw UserError(model_->errorMessage());
    return std::move(result.snapshot);
}

void CliWorkbench::loadFiles(const std::vector<std::pair<SourceKind, std::string>>& slotPaths) {
    std::vector<std::string> paths;
    for (const auto& [slot, path] : slotPaths) paths.push_back(path);
    std::vector<CsvFileRead> files = readCsvFiles(paths);
    for (std::size_t i = 0; i < files.size(); ++i) {
        FinishSlotLoad load;
        load.slot = slotPaths[i].first;
        load.startedIn = model_->mode();
        load.fileName = baseName(paths[i]);
        load.preRead = files[i].refusal.empty()
                           ? ReadTable{std::make_shared<const CsvTable>(std::move(files[i].table)), {}}
                           : ReadTable{nullptr, std::move(files[i].refusal)};
        // If the second of three files is refused, the first slot is already filled and the third
        // is never dispatched.
        dispatch(StartSlotLoad{load.slot});
        dispatch(std::move(load));
    }
}

}  // namespace corvana::cli
