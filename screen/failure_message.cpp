/*
 * Picks a failure's screen text by its dynamic type, so classes derived from UserError count as
 * refusals too.
 */
#include "screen/failure_message.h"

#include "intake/user_error.h"

namespace corvana {

std::string failureMessage(const std::exception& failure, std::string_view fallback, std::string& cause) {
    if (dynamic_cast<const UserError*>(&failure) == nullptr) {
        // A refusal leaves `cause` untouched.
        cause = failure.what();
        return std::string(fallback);
    }
    const std::string_view message = failure.what();
    return std::string(message.empty() ? fallback : message);
}

}  // namespace corvana
