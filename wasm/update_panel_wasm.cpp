// The update panel as the page reaches it: one UpdatePanelSession
// (wasm/screen_session.h) for as long as the page lives. The panel takes no
// files, so the page lends it no buffer.
#include <emscripten/bind.h>

#include "update_panel/update_panel_json.h"
#include "update_panel/update_panel_model.h"
#include "wasm/screen_session.h"

namespace corvana::wasm {
namespace {

using UpdatePanelSession = ScreenSession<UpdatePanelModel, UpdatePanelPageUpdates>;

}  // namespace
}  // namespace corvana::wasm

EMSCRIPTEN_BINDINGS(corvana_update_panel) {
    using namespace corvana::wasm;
    emscripten::class_<UpdatePanelSession>("UpdatePanelSession")
        .constructor<>()
        .function("dispatch", &UpdatePanelSession::dispatch)
        .function("snapshot", &UpdatePanelSession::snapshot);
}
