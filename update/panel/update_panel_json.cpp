/*
 * Turns the page's JSON into a panel action, and the result of a dispatch back into JSON.
 */
#include "update/panel/update_panel_json.h"

#include "output/message_json.h"

namespace corvana {

UpdatePanelAction updatePanelActionFromJson(std::string_view json) {
    return messageFromJsonText<UpdatePanelAction>(json, "action");
}

std::string updatePanelUpdateJson(const UpdatePanelDispatchResult& result) { return messageToJsonText(result); }

}  // namespace corvana
