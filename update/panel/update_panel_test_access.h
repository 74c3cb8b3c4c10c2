#pragma once
// For the tests and the fuzzer only: a fresh UpdatePanelModel holding the
// same state as another, to hold the snapshot the model shows against one
// drawn by a model that remembers nothing else.
#include <memory>

#include "update/panel/update_panel_model.h"
#include "update/panel/update_panel_state.h"

namespace corvana {

struct UpdatePanelTestAccess {
    static std::unique_ptr<UpdatePanelModel> freshCopy(const UpdatePanelModel& model) {
        auto copy = std::make_unique<UpdatePanelModel>();
        *copy->state_ = *model.state_;
        return copy;
    }
};

}  // namespace corvana
