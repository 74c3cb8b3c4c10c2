// The open-feedback screen as the page reaches it: a new OpinionSession each
// time the page enters the screen (deleted when it leaves), one `dispatch` per
// user action or effect outcome. Actions cross as JSON text (opinion_json.h),
// the page's updates come back as JSON text, and a picked file's bytes are
// written by the page straight into a buffer that the session lends inside
// the module's memory.
#include <emscripten/bind.h>

#include <string>
#include <utility>

#include "opinions/opinion_json.h"
#include "opinions/opinion_model.h"
#include "output/message_json.h"
#include "wasm/wasm_boundary.h"

namespace corvana::wasm {
namespace {

class OpinionSession {
public:
    // The page's update after the action (OpinionPageUpdate as JSON text). A
    // finishOpinionImport takes the bytes of the buffer it names. A malformed
    // action, or one naming a buffer that was not lent, raises a TypeError.
    val dispatch(const std::string& actionJson) {
        OpinionAction action;
        try {
            action = opinionActionFromJson(actionJson);
        } catch (const BadMessageJson& e) {
            throwTypeError(e.what());
        }
        if (auto* load = std::get_if<FinishOpinionImport>(&action); load && load->buffer != 0) {
            TextBuffer bytes = lent_.take(load->buffer, "finishOpinionImport: no buffer was lent under that handle");
            // Parsed where the page wrote them; the table keeps the buffer.
            if (!load->readFailed) load->preRead = parseFileBytes(std::move(bytes), load->fileName);
        }
        return jsString(updates_.after(model_, model_.dispatch(std::move(action))));
    }

    // The whole screen with every card, for the page's start.
    val snapshot() { return jsString(updates_.whole(model_)); }

    // Sets aside `byteLength` bytes for a file the page is about to read;
    // returns the handle that lentBytes and finishOpinionImport name it by.
    double lendBuffer(double byteLength) { return lent_.lend(byteLength); }

    // A Uint8Array over a lent buffer in the module's memory. Valid until the
    // next call into the module, which may move the memory.
    val lentBytes(double handle) { return lent_.bytes(handle); }

private:
    OpinionModel model_;
    OpinionPageUpdates updates_;
    LentBuffers lent_;
};

}  // namespace
}  // namespace corvana::wasm

EMSCRIPTEN_BINDINGS(corvana_opinions) {
    using namespace corvana::wasm;
    emscripten::class_<OpinionSession>("OpinionSession")
        .constructor<>()
        .function("dispatch", &OpinionSession::dispatch)
        .function("snapshot", &OpinionSession::snapshot)
        .function("lendBuffer", &OpinionSession::lendBuffer)
        .function("lentBytes", &OpinionSession::lentBytes);
}
