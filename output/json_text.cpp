/*
 * Turns doubles into JSON numbers and JSON values into compact text.
 */
#include "output/json_text.h"

#include <cmath>

namespace corvana {

Json jsonNumber(double value) {
    // These tests must come before the cast, which is undefined for NaN, infinity and values
    // beyond long long.
    if (std::isfinite(value) && std::trunc(value) == value && std::fabs(value) <= 9007199254740991.0) {
        return static_cast<long long>(value);
    }
    return value;
}

std::string jsonText(const Json& json) { return json.dump(-1, ' ', false, Json::error_handler_t::replace); }

}  // namespace corvana
