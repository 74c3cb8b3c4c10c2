#pragma once
// The JSON forms of what crosses between the page and UpdatePanelModel,
// derived from the messages' declarations.
#include <string>
#include <string_view>

#include "update/panel/update_panel_model.h"

namespace corvana {

// {"type":"checkAnswered","requestId":2,"version":"1.2.0"}. Throws BadMessageJson.
UpdatePanelAction updatePanelActionFromJson(std::string_view json);

// The page's update: {snapshot, effects}.
std::string updatePanelUpdateJson(const UpdatePanelDispatchResult& result);

}  // namespace corvana
