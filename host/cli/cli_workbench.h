#pragma once
// The command line's way to the reports: the files go into the workbench's
// slots exactly as the page loads them, and the figures and documents come
// out of the same model.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "workbench/workbench_model.h"

namespace corvana::cli {

// A workbench with the native zh-CN collator.
class CliWorkbench {
public:
    CliWorkbench();
    ~CliWorkbench();
    WorkbenchModel& model() { return *model_; }

    // Dispatches an action and performs its effects as a shell without a
    // screen does: charts are rendered natively by the chart module (unless
    // `renderCharts` is false, for figures only), a file to save is written
    // (under the name given to saveAs, else under its suggested name, in the
    // current folder), nothing is scrolled or copied. Throws UserError with
    // the alert's message when the action leaves one, when the chart module
    // cannot be loaded or a file cannot be written.
    WorkbenchSnapshot dispatch(WorkbenchAction action, bool renderCharts = true);
    // The path under which the next saves are written instead of their
    // suggested names; empty for the suggested names.
    void saveAs(std::string path) { saveAs_ = std::move(path); }
    // The paths written by saves so far, in order.
    const std::vector<std::string>& savedFiles() const { return saved_; }
    // Reads files into slots, as picks in the slots' file choosers do, in the
    // mode that is current. The files are read and parsed at once, on threads
    // of their own; the slots take them in the order given, and the first
    // refusal is thrown as a UserError with its message.
    void loadFiles(const std::vector<std::pair<SourceKind, std::string>>& slotPaths);

private:
    std::unique_ptr<Collator> collator_;
    std::unique_ptr<WorkbenchModel> model_;
    std::string saveAs_;
    std::vector<std::string> saved_;
};

}  // namespace corvana::cli
