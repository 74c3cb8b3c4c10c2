#pragma once
// The one kind of failure of the update facility: a refusal with a message
// that says what went wrong (a bad manifest, a bad signature, a bad archive).
// The panel shows its own fixed texts; the message is for logs and tests.
#include <stdexcept>
#include <string>

namespace corvana::update {

class UpdateError : public std::runtime_error {
public:
    explicit UpdateError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace corvana::update
