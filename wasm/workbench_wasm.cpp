// The workbench as the page reaches it: one WorkbenchSession per page
// (wasm/screen_session.h), made with the page's text ordering.
#include <emscripten/bind.h>

#include <memory>
#include <string>

#include "intake/collator.h"
#include "wasm/screen_session.h"
#include "wasm/wasm_boundary.h"
#include "workbench/workbench_json.h"
#include "workbench/workbench_model.h"

namespace corvana::wasm {
namespace {

using WorkbenchSession = ScreenSession<WorkbenchModel, WorkbenchPageUpdates>;

// The page's text ordering, e.g. new Intl.Collator('zh-CN').compare: a
// JavaScript function (a, b) → number of which only the sign counts.
std::shared_ptr<const FunctionCollator> collatorOf(const val& compare) {
    if (compare.typeOf().as<std::string>() != "function") throwTypeError("compare: expected a function");
    return std::make_shared<const FunctionCollator>([compare](std::string_view a, std::string_view b) {
        const double order = compare(jsString(a), jsString(b)).as<double>();
        return order < 0 ? -1 : order > 0 ? 1 : 0;  // NaN compares equal
    });
}

WorkbenchSession* newWorkbenchSession(const val& compare) {
    std::shared_ptr<const FunctionCollator> collator = collatorOf(compare);
    auto model = std::make_unique<WorkbenchModel>(*collator);
    return new WorkbenchSession(std::move(model), std::move(collator));
}

}  // namespace
}  // namespace corvana::wasm

EMSCRIPTEN_BINDINGS(corvana_workbench) {
    using namespace corvana::wasm;
    emscripten::class_<WorkbenchSession>("WorkbenchSession")
        .constructor(&newWorkbenchSession)
        .function("dispatch", &WorkbenchSession::dispatch)
        .function("snapshot", &WorkbenchSession::snapshot)
        .function("lendBuffer", &WorkbenchSession::lendBuffer)
        .function("lentBytes", &WorkbenchSession::lentBytes);
}
