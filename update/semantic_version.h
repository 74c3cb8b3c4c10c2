#pragma once
// Semantic versions (MAJOR.MINOR.PATCH[-PRE-RELEASE][+BUILD]) and their
// precedence, which decides whether a published version is an update.
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvana::update {

struct SemanticVersion {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    std::vector<std::string> preRelease;  // the dot-separated identifiers after "-"
    std::string build;                    // after "+", kept but never compared
};

// The version in `text`, or nothing when it is not a semantic version. The
// form is strict: no leading "v", no leading zeros in a number, no empty
// identifier, only ASCII letters, digits and "-" in identifiers.
std::optional<SemanticVersion> parseSemanticVersion(std::string_view text);

// Precedence: the three numbers in order; then a version without pre-release
// is higher than one with; pre-release identifiers compare left to right,
// numeric ones by value and below alphanumeric ones, which compare in ASCII
// order, and a shorter list is lower when all before its end are equal.
// Build metadata is ignored, so 1.0.0+a and 1.0.0+b are equivalent.
std::strong_ordering comparePrecedence(const SemanticVersion& a, const SemanticVersion& b);

// Whether `candidate` is strictly higher than `current`.
bool isNewer(const SemanticVersion& candidate, const SemanticVersion& current);

}  // namespace corvana::update
