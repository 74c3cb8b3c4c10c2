#pragma once
// For the tests and the fuzzer only: a fresh OpinionModel holding the same
// screen state as another (the same table and rows, shared), to hold what the
// model and the page's updates show against a model that remembers nothing
// else.
#include <memory>

#include "opinions/opinion_model.h"
#include "opinions/opinion_state.h"

namespace corvana {

struct OpinionTestAccess {
    static std::unique_ptr<OpinionModel> freshCopy(const OpinionModel& model) {
        auto copy = std::make_unique<OpinionModel>();
        *copy->state_ = *model.state_;
        return copy;
    }
};

}  // namespace corvana
