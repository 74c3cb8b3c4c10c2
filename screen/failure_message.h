#pragma once
// The message a screen shows when one of its steps fails.
#include <exception>
#include <string>
#include <string_view>

namespace corvana {

// A refusal (UserError) shows its own message, or `fallback`, the step's
// fixed text, when it carries none. Any other failure shows `fallback`, and
// its cause is written to `cause` for the shell's log: the user never sees
// words such as "std::bad_alloc".
std::string failureMessage(const std::exception& failure, std::string_view fallback, std::string& cause);

}  // namespace corvana
