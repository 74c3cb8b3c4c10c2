#pragma once
// For the tests and the fuzzers only: a fresh model holding the same state as
// another, to hold what the model shows against a model that remembers
// nothing else. For the screen models whose state holds only what actions set
// (OpinionModel, UpdatePanelModel): the model lets it in with
//
//     template <class> friend struct FreshCopy;
//
// and the caller includes the model's state header (opinion_state.h,
// update_panel_state.h), so that the state can be copied. (WorkbenchModel,
// whose state keeps derived values, has its own: workbench_test_access.h.)
#include <memory>

namespace corvana {

template <class Model>
struct FreshCopy {
    static std::unique_ptr<Model> of(const Model& model) {
        auto copy = std::make_unique<Model>();
        *copy->state_ = *model.state_;
        return copy;
    }
};

}  // namespace corvana
