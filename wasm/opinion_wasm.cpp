// The open-feedback screen as the page reaches it: a new OpinionSession
// (wasm/screen_session.h) each time the page enters the screen, deleted when
// it leaves.
#include <emscripten/bind.h>

#include "opinions/opinion_json.h"
#include "opinions/opinion_model.h"
#include "wasm/screen_session.h"

namespace corvana::wasm {
namespace {

using OpinionSession = ScreenSession<OpinionModel, OpinionPageUpdates>;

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
