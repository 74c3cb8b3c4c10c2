// The workbench as the page reaches it: one WorkbenchSession per page, one
// `dispatch` per user action or effect outcome. Actions, snapshots and
// effects cross as JSON text (workbench_json.h); a picked file's bytes travel
// beside the action that finishes its load.
#include <emscripten/bind.h>

#include <memory>
#include <string>
#include <utility>

#include "intake/collator.h"
#include "wasm/wasm_boundary.h"
#include "workbench/workbench_json.h"
#include "workbench/workbench_model.h"

namespace corvana::wasm {
namespace {

// The page's text ordering, e.g. new Intl.Collator('zh-CN').compare: a
// JavaScript function (a, b) → number of which only the sign counts.
FunctionCollator collatorOf(const val& compare) {
    if (compare.typeOf().as<std::string>() != "function") throwTypeError("compare: expected a function");
    return FunctionCollator([compare](std::string_view a, std::string_view b) {
        const double order = compare(jsString(a), jsString(b)).as<double>();
        return order < 0 ? -1 : order > 0 ? 1 : 0;  // NaN compares equal
    });
}

class WorkbenchSession {
public:
    explicit WorkbenchSession(const val& compare)
        : collator_(collatorOf(compare)), model_(std::make_unique<WorkbenchModel>(collator_)) {}

    // {"snapshot":…,"effects":[…]} as JSON text. `bytes` (a Uint8Array, an
    // ArrayBuffer or a byte string) is read only for finishSlotLoad. A
    // malformed action raises a TypeError.
    val dispatch(const std::string& actionJson, const val& bytes) {
        WorkbenchAction action;
        try {
            action = actionFromJson(actionJson);
        } catch (const BadActionJson& e) {
            throwTypeError(e.what());
        }
        if (auto* load = std::get_if<FinishSlotLoad>(&action); load && !load->readFailed) {
            if (bytes.isUndefined() || bytes.isNull()) throwTypeError("finishSlotLoad: the file's bytes are missing");
            load->bytes = bytesOf(bytes);
        }
        return jsString(dispatchResultToJson(model_->dispatch(std::move(action))));
    }

    val snapshot() const { return jsString(snapshotToJson(model_->snapshot())); }

private:
    FunctionCollator collator_;
    std::unique_ptr<WorkbenchModel> model_;
};

}  // namespace
}  // namespace corvana::wasm

EMSCRIPTEN_BINDINGS(corvana_workbench) {
    using namespace corvana::wasm;
    emscripten::class_<WorkbenchSession>("WorkbenchSession")
        .constructor<const val&>()
        .function("dispatch", &WorkbenchSession::dispatch)
        .function("snapshot", &WorkbenchSession::snapshot);
}
