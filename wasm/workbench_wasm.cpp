// The workbench as the page reaches it: one WorkbenchSession per page, one
// `dispatch` per user action or effect outcome. Actions cross as JSON text
// (workbench_json.h), the page's updates come back as JSON text, and a picked
// file's bytes are written by the page straight into a buffer that the
// session lends inside the module's memory.
#include <emscripten/bind.h>

#include <memory>
#include <string>
#include <utility>

#include "intake/collator.h"
#include "output/message_json.h"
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

    // The page's update after the action (PageUpdate as JSON text). A
    // finishSlotLoad takes the bytes of the buffer it names. A malformed
    // action, or one naming a buffer that was not lent, raises a TypeError.
    val dispatch(const std::string& actionJson) {
        WorkbenchAction action;
        try {
            action = actionFromJson(actionJson);
        } catch (const BadMessageJson& e) {
            throwTypeError(e.what());
        }
        if (auto* load = std::get_if<FinishSlotLoad>(&action); load && load->buffer != 0) {
            TextBuffer bytes = lent_.take(load->buffer, "finishSlotLoad: no buffer was lent under that handle");
            // The bytes are parsed where the page wrote them, on the one road
            // every file takes; the table keeps the buffer alive.
            if (!load->readFailed) load->preRead = parseFileBytes(std::move(bytes), load->fileName);
        }
        return jsString(updates_.after(*model_, model_->dispatch(std::move(action))));
    }

    // The whole screen with the report's markup, for the page's start.
    val snapshot() { return jsString(updates_.whole(*model_)); }

    // Sets aside `byteLength` bytes for a file the page is about to read;
    // returns the handle that lentBytes and finishSlotLoad name it by.
    double lendBuffer(double byteLength) { return lent_.lend(byteLength); }

    // A Uint8Array over a lent buffer in the module's memory. Valid until the
    // next call into the module, which may move the memory.
    val lentBytes(double handle) { return lent_.bytes(handle); }

private:
    FunctionCollator collator_;
    std::unique_ptr<WorkbenchModel> model_;
    PageUpdates updates_;
    LentBuffers lent_;
};

}  // namespace
}  // namespace corvana::wasm

EMSCRIPTEN_BINDINGS(corvana_workbench) {
    using namespace corvana::wasm;
    emscripten::class_<WorkbenchSession>("WorkbenchSession")
        .constructor<const val&>()
        .function("dispatch", &WorkbenchSession::dispatch)
        .function("snapshot", &WorkbenchSession::snapshot)
        .function("lendBuffer", &WorkbenchSession::lendBuffer)
        .function("lentBytes", &WorkbenchSession::lentBytes);
}
