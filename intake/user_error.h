#pragma once
// A refusal that carries the complete message the user sees (in Chinese).
#include <stdexcept>
#include <string>

namespace corvana {

class UserError : public std::runtime_error {
public:
    explicit UserError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace corvana
