// The update panel as the page reaches it: one UpdatePanelSession for as long
// as the page lives, one `dispatch` per user action or effect outcome. Actions
// cross as JSON text (update_panel_json.h), the page's updates ({snapshot,
// effects}) come back as JSON text.
#include <emscripten/bind.h>

#include <string>

#include "output/message_json.h"
#include "update/panel/update_panel_json.h"
#include "update/panel/update_panel_model.h"
#include "wasm/wasm_boundary.h"

namespace corvana::wasm {
namespace {

class UpdatePanelSession {
public:
    // The page's update after the action. A malformed action raises a TypeError.
    val dispatch(const std::string& actionJson) {
        UpdatePanelAction action;
        try {
            action = updatePanelActionFromJson(actionJson);
        } catch (const BadMessageJson& e) {
            throwTypeError(e.what());
        }
        return jsString(updatePanelUpdateJson(model_.dispatch(action)));
    }

    // The panel as it stands, no effects (the page's start).
    val snapshot() { return jsString(updatePanelUpdateJson({model_.snapshot(), {}})); }

private:
    UpdatePanelModel model_;
};

}  // namespace
}  // namespace corvana::wasm

EMSCRIPTEN_BINDINGS(corvana_update_panel) {
    using namespace corvana::wasm;
    emscripten::class_<UpdatePanelSession>("UpdatePanelSession")
        .constructor<>()
        .function("dispatch", &UpdatePanelSession::dispatch)
        .function("snapshot", &UpdatePanelSession::snapshot);
}
